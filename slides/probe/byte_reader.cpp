/*
 * Moves a window along the input, under one invariant: `position_` is the input offset of the byte
 * at `at_`, so the two advance together and a refill reads from `position_` plus the bytes kept.
 */
#include "slides/probe/byte_reader.h"

#include <algorithm>
#include <cstring>

ByteReader::ByteReader(const Input& input, QString failure, quint64 position)
    : input_(input), failure_(std::move(failure)), position_(position),
      // Fields are at most 4 bytes; a small input needs no more than itself.
      capacity_(std::size_t(std::clamp<quint64>(input.size(), 8, windowBytes))),
      window_(std::make_unique_for_overwrite<unsigned char[]>(capacity_))
{
    // Keeps the unsigned subtraction in remaining() from wrapping, as the check in skip() does.
    if (position > input.size())
        fail();
}

void ByteReader::skip(quint64 count)
{
    if (count > remaining())
        fail();
    if (count <= end_ - at_) {
        at_ += std::size_t(count);
    } else {
        // The target lies past the window: emptying it makes the next read refill from the new
        // position.
        at_ = end_ = 0;
    }
    position_ += count;
}

std::size_t ByteReader::read(unsigned char* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (at_ == end_) {
            // A long run goes straight to its place, past the window.
            if (count - done >= capacity_) {
                // The window is empty here, so `position_` is exactly where the input must be
                // read.
                const std::size_t direct = input_.read(position_, out + done, count - done);
                position_ += direct;
                return done + direct;
            }
            if (!refill(1))
                break;
        }
        const std::size_t piece = std::min(count - done, end_ - at_);
        std::memcpy(out + done, window_.get() + at_, piece);
        at_ += piece;
        position_ += piece;
        done += piece;
    }
    return done;
}

bool ByteReader::refill(std::size_t count)
{
    // A field split by the window's end, say 1 byte of 4, moves to the front and is completed
    // there.
    const std::size_t kept = end_ - at_;
    std::memmove(window_.get(), window_.get() + at_, kept);
    at_ = 0;
    end_ = kept;
    while (end_ < count) {
        const std::size_t got = input_.read(position_ + end_, window_.get() + end_, capacity_ - end_);
        if (got == 0)
            return false;
        end_ += got;
    }
    return true;
}
