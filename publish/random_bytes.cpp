/*
 * Fills a buffer of whole words with random bytes, then trims it.
 */
#include "publish/random_bytes.h"

#include <QRandomGenerator>

QByteArray randomBytes(qsizetype size)
{
    // The generator fills whole 32-bit words.
    QByteArray bytes((size + 3) / 4 * 4, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    // For a size of 5, 8 bytes were filled: 3 go.
    bytes.truncate(size);
    return bytes;
}
