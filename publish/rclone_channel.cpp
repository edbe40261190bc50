#include "publish/rclone_channel.h"

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

ino_t loopbackListener(quint16 port)
{
    // The kernel writes the address as the hexadecimal of its four bytes
    // read as one number of this machine, the port as a number.
    char local[16];
    std::snprintf(local, sizeof local, "%08X:%04X", htonl(INADDR_LOOPBACK), unsigned(port));
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> table(std::fopen("/proc/net/tcp", "re"), std::fclose);
    if (!table)
        return 0;
    // Listening sockets come first, and the kernel lists sockets only as far
    // as each read asks: small reads find rclone's long before the
    // connections, which can take milliseconds to list.
    char buffer[1024];
    std::setvbuf(table.get(), buffer, _IOFBF, sizeof buffer);
    char line[256];
    while (std::fgets(line, sizeof line, table.get())) {
        const QList<QByteArray> fields = QByteArray(line).simplified().split(' ');
        constexpr int address = 1, state = 3, inode = 9;
        if (fields.size() > inode && fields[address] == local && fields[state] == "0A")
            return fields[inode].toULongLong();
    }
    return 0;
}

namespace {

bool isSocket(int folder, const char* name, const QByteArray& link)
{
    char target[64];
    const ssize_t size = readlinkat(folder, name, target, sizeof target);
    return size == link.size() && std::memcmp(target, link.constData(), size) == 0;
}

} // namespace

bool holdsSocket(pid_t pid, ino_t inode, int& fd)
{
    const QByteArray link = "socket:[" + QByteArray::number(quint64(inode)) + ']';
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    if (fd >= 0 && isSocket(AT_FDCWD, folder + '/' + QByteArray::number(fd), link))
        return true;
    const std::unique_ptr<DIR, int (*)(DIR*)> files(opendir(folder.constData()), closedir);
    if (!files)
        return false;
    while (const dirent* entry = readdir(files.get()))
        if (isSocket(dirfd(files.get()), entry->d_name, link)) {
            fd = std::atoi(entry->d_name);
            return true;
        }
    return false;
}
