#pragma once

#include "publish/password_store.h"

#include <QMap>

// A keyring in memory, in place of the user's: `available` false plays a
// machine without any. It counts what it is asked.
struct MemoryKeyring : Keyring {
    Answer read(const QString& key, QString& password) override
    {
        ++reads;
        if (!available)
            return Answer::Unavailable;
        if (!passwords.contains(key))
            return Answer::Absent;
        password = passwords.value(key);
        return Answer::Done;
    }
    Answer write(const QString& key, const QString& password) override
    {
        ++writes;
        if (!available)
            return Answer::Unavailable;
        passwords.insert(key, password);
        return Answer::Done;
    }
    Answer remove(const QString& key) override
    {
        ++removals;
        if (!available)
            return Answer::Unavailable;
        return passwords.remove(key) ? Answer::Done : Answer::Absent;
    }

    bool available = true;
    QMap<QString, QString> passwords;
    int reads = 0, writes = 0, removals = 0;
};
