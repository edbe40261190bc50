#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

using Bytes = std::span<const unsigned char>;

// Where a decoder reads a picture from. Every read is a copy of a bounded
// run of bytes at a given offset, never a mapping: a file that shrinks
// while it is read only comes back short, as if it had been cut there.
class Source {
public:
    virtual ~Source() = default;

    // The number of bytes when the source was opened: no read goes past it.
    virtual quint64 size() const = 0;
    // Copies up to `count` bytes from `offset` to `out` and returns how
    // many it copied: fewer only where the data ends.
    virtual std::size_t read(quint64 offset, unsigned char* out, std::size_t count) const = 0;
};

// A run of a source's bytes: the whole of it, or a part such as an image
// inside an icon file. Offsets are the run's own.
class Input {
public:
    explicit Input(const Source& source) : source_(&source), size_(source.size()) {}

    quint64 size() const { return size_; }
    bool empty() const { return size_ == 0; }

    std::size_t read(quint64 offset, unsigned char* out, std::size_t count) const
    {
        if (offset >= size_)
            return 0;
        return source_->read(start_ + offset, out, std::size_t(std::min<quint64>(count, size_ - offset)));
    }

    // The bytes from `offset` on, at most `count` of them, cut at this run's end.
    Input part(quint64 offset, quint64 count) const
    {
        Input part = *this;
        part.start_ = start_ + std::min(offset, size_);
        part.size_ = offset >= size_ ? 0 : std::min(count, size_ - offset);
        return part;
    }

private:
    const Source* source_;
    quint64 start_ = 0;
    quint64 size_;
};

// Bytes already in memory: what the fuzz targets and the tests decode.
class MemorySource final : public Source {
public:
    explicit MemorySource(Bytes bytes) : bytes_(bytes) {}

    quint64 size() const override { return bytes_.size(); }
    std::size_t read(quint64 offset, unsigned char* out, std::size_t count) const override
    {
        const std::size_t copied = offset >= bytes_.size() ? 0 : std::min<std::size_t>(count, bytes_.size() - offset);
        if (copied)
            std::memcpy(out, bytes_.data() + offset, copied);
        return copied;
    }

private:
    Bytes bytes_;
};
