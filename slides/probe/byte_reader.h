#pragma once

#include "slides/probe/decoders.h"
#include "text/error.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>

// Little- and big-endian loads from a place already known to hold the bytes.
inline quint16 loadLe16(const unsigned char* p) { return quint16(p[0] | p[1] << 8); }
inline quint32 loadLe32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
inline quint16 loadBe16(const unsigned char* p) { return quint16(p[0] << 8 | p[1]); }
inline quint32 loadBe32(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// Reads a file's fields in order, checking every access against the bytes
// really there: a header that claims more than the file holds fails with
// the decoder's message instead of reading past the end.
class ByteReader {
public:
    ByteReader(Bytes data, QString failure, std::size_t position = 0)
        : data_(data), failure_(std::move(failure)), position_(position)
    {
        if (position > data.size())
            fail();
    }

    std::size_t position() const { return position_; }
    std::size_t remaining() const { return data_.size() - position_; }

    Bytes take(std::size_t count) { return Bytes(need(count), count); }
    void skip(std::size_t count) { need(count); }
    quint8 u8() { return *need(1); }
    quint16 u16le() { return loadLe16(need(2)); }
    quint32 u32le() { return loadLe32(need(4)); }
    qint32 i32le() { return qint32(loadLe32(need(4))); }
    quint16 u16be() { return loadBe16(need(2)); }
    quint32 u32be() { return loadBe32(need(4)); }

    [[noreturn]] void fail() const { throw Error(failure_); }

private:
    const unsigned char* need(std::size_t count)
    {
        if (count > remaining())
            fail();
        const unsigned char* at = data_.data() + position_;
        position_ += count;
        return at;
    }

    Bytes data_;
    QString failure_;
    std::size_t position_;
};
