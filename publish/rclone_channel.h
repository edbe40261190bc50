#pragma once

#include <QtGlobal>

#include <sys/types.h>

// What tells whether a connection to rclone's control port reaches the
// rclone Kelvora started. That port, 127.0.0.1:P, is on rclone's command
// line for every user to read, and any of them may listen on it before
// rclone does, or once it has ended: nothing is sent there until the
// socket listening on it is known to be rclone's.

// The socket listening on 127.0.0.1:`port` (its inode), or 0 when none
// does. One listening on every address is not counted: rclone listens on
// that one address only.
ino_t loopbackListener(quint16 port);

// Whether the process `pid` has the socket `inode` among its open files.
// `fd`, its number there when last found (-1 when never), is looked at
// first and kept up to date: one look rather than one per open file, each
// of them a system call.
bool holdsSocket(pid_t pid, ino_t inode, int& fd);
