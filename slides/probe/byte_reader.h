#pragma once

#include "slides/probe/input.h"
#include "text/error.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <optional>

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

// Reads an input's bytes in order through a window of at most 64 KiB,
// refilled as the walk goes on, so that walking any amount of data holds
// no more than the window. Every field read is checked against the bytes
// really there: data that ends early (a file cut short, or shrinking while
// it is read) fails with the decoder's message instead of reading past it.
class ByteReader {
public:
    static constexpr std::size_t windowBytes = 64 * 1024;

    explicit ByteReader(const Input& input, QString failure = {}, quint64 position = 0);

    quint64 position() const { return position_; }
    // What is left by the input's size; the data itself may end sooner.
    quint64 remaining() const { return input_.size() - position_; }

    void skip(quint64 count);
    quint8 u8() { return *need(1); }
    quint16 u16le() { return loadLe16(need(2)); }
    quint32 u32le() { return loadLe32(need(4)); }
    qint32 i32le() { return qint32(loadLe32(need(4))); }
    quint16 u16be() { return loadBe16(need(2)); }
    quint32 u32be() { return loadBe32(need(4)); }
    // Exactly `count` bytes, or the failure.
    void take(unsigned char* out, std::size_t count)
    {
        if (read(out, count) != count)
            fail();
    }

    // Up to `count` bytes: fewer where the data ends, which is no failure.
    std::size_t read(unsigned char* out, std::size_t count);
    // The next byte, left unread, or nothing at the end of the data.
    std::optional<unsigned char> peek()
    {
        if (at_ == end_ && !refill(1))
            return std::nullopt;
        return window_[at_];
    }
    // Passes over the byte peek() gave.
    void next()
    {
        ++at_;
        ++position_;
    }

    [[noreturn]] void fail() const { throw Error(failure_); }

private:
    const unsigned char* need(std::size_t count)
    {
        if (end_ - at_ < count && !refill(count))
            fail();
        const unsigned char* at = window_.get() + at_;
        at_ += count;
        position_ += count;
        return at;
    }

    // Keeps the unread bytes and reads more after them, until `count` are
    // there (at most the window) or the data ends. False when it ended first.
    bool refill(std::size_t count);

    Input input_;
    QString failure_;
    quint64 position_;
    std::size_t capacity_;
    std::unique_ptr<unsigned char[]> window_;
    std::size_t at_ = 0, end_ = 0; // the unread bytes of the window
};
