/*
 * Walks a rectangle of an image one pixel at a time, by rows or by columns, behind one shared
 * template. A walk begins with start() or startInRect(), which turn the image's strides into two
 * pointer increments; next() adds the first within a line and both at its end. The concrete
 * iterators choose direction, constness and kind of cursor through template arguments and add
 * accessors to the cursor. Two parallel abstract interfaces let code take a writing or a reading
 * walk without knowing its direction. The accessors are meaningful only while isValid() returns
 * true.
 */
#pragma once

// Pixel iterators nested in Image<T> and SingleChannelImage<T>. Loop form:
//   Image<uchar>::LeftToRightTopToBottomIterator it(image);
//   for (it.startInRect(rect, sink, 0.0, 1.0); it.isValid(); it.next()) { ... it.pixel() ... }
// Progress goes to the sink once per finished row (column-major: column).

#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

namespace lustrane {

namespace detail {

// What an iterator exposes as its current position: a Pixel window for
// multi-channel images, a plain sample pointer for one-channel images.
template <class T, bool AsPixel> struct WalkCursor;

// ptr() hands out a reference to the window's own sample pointer, so moving the cursor moves the
// Pixel and no second position has to be kept in step.
template <class T> struct WalkCursor<T, true> {
    Pixel<T> pixel;
    explicit WalkCursor(const PixelFormat& f) : pixel(f) {}
    T*& ptr() { return pixel.samples; }
    T* ptr() const { return pixel.samples; }
};

// The format is accepted and ignored so that PixelWalk can construct either cursor in the same
// way.
template <class T> struct WalkCursor<T, false> {
    T* sample = nullptr;
    explicit WalkCursor(const PixelFormat&) {}
    T*& ptr() { return sample; }
    T* ptr() const { return sample; }
};

// The one walk behind every pixel iterator class. The concrete classes are
// final, so calls on them need no virtual dispatch in pixel loops.
template <class T, class Interface, bool AsPixel, bool ColumnMajor, bool ReadOnly>
class PixelWalk : public Interface {
public:
    using ImageType = std::conditional_t<ReadOnly, const Image<T>, Image<T>>;

    ImageType& image;
    Rect rect;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t count = 0;
    std::int32_t total = 0;
    ProgressUpdateSink* sink = nullptr;
    double from = 0.0;
    double to = 1.0;
    // Added after each pixel. Both increments count samples of T, not bytes, because they move a T
    // pointer.
    std::int32_t step = 0;
    // Added on top of step when a line ends, to reach the first pixel of the next line.
    std::int32_t skip = 0;
    bool valid = false;

    // Binds the image and its format; start() or startInRect() must run before the position is
    // used.
    explicit PixelWalk(ImageType& img) : image(img), m_cursor(img.format) {}

    // The default arguments repeat those of the interfaces because C++ picks defaults by the
    // static type of the call; keep them equal.
    void start(ProgressUpdateSink* s = nullptr, double f = 0.0, double t = 1.0) override {
        startInRect(image.bounds(), s, f, t);
    }

    // A non-empty rectangle must lie within the image bounds. An empty one gives a walk that is
    // finished from the start. Calling this again restarts the walk with a fresh count.
    void startInRect(const Rect& r, ProgressUpdateSink* s = nullptr, double f = 0.0,
                     double t = 1.0) override {
        rect = r;
        sink = s;
        from = f;
        to = t;
        count = 0;
        x = r.left;
        y = r.top;
        if (r.isEmpty()) {
            // Not valid at once, whichever side is empty.
            total = 0;
            valid = false;
            // isValid() of a writing walk compares coordinates instead of reading the flag, so the
            // outer coordinate must be put at its end too. By rows, a rectangle 0 wide and 5 high
            // would otherwise still have y below bottom and look valid.
            if (ColumnMajor)
                x = r.right;
            else
                y = r.bottom;
            m_cursor.ptr() = nullptr;
            attachStorage();
            return;
        }
        assert(r.isInside(image.bounds()));
        total = r.width() * r.height();
        valid = true;
        // With a pixel stride of 4 and a row stride of 16, a rectangle 3 wide and 2 high walked by
        // rows gets step 4 and skip 16 - 12 = 4. Walked by columns it gets step 16 and skip 4 - 32
        // = -28, which leads from below one column to the top of the next.
        if (ColumnMajor) {
            step = image.rowStride;
            skip = image.pixelStride - r.height() * image.rowStride;
        } else {
            step = image.pixelStride;
            skip = image.rowStride - r.width() * image.pixelStride;
        }
        // The cursor stores a plain T pointer even for a read-only walk; the const iterators
        // restore constness through the types their accessors return.
        m_cursor.ptr() = const_cast<T*>(image.pixelPtr(r.left, r.top));
    }

    // Inside a line this returns early; the wrap, the skip and the progress call happen once per
    // line. After the last line the outer coordinate rests on the rectangle's far edge, which ends
    // the walk for isValid().
    void next() override {
        ++count;
        m_cursor.ptr() += step;
        if (ColumnMajor) {
            if (++y < rect.bottom)
                return;
            y = rect.top;
            ++x;
            if (x >= rect.right)
                valid = false;
        } else {
            if (++x < rect.right)
                return;
            x = rect.left;
            ++y;
            if (y >= rect.bottom)
                valid = false;
        }
        m_cursor.ptr() += skip;
        // For a 4 by 3 rectangle walked by rows and reported over 0.0 to 1.0, the first row ends
        // with count 4 of 12 and sends 0.333.
        if (sink)
            sink->update(from + (to - from) * static_cast<double>(count) / static_cast<double>(total));
    }

    bool isValid() const override {
        if (ReadOnly)
            return valid;
        return ColumnMajor ? x < rect.right : y < rect.bottom;
    }

    // Also true after the walk has ended, since next() resets the inner coordinate, so pair it
    // with isValid().
    bool isAtLineStart() const override { return ColumnMajor ? y == rect.top : x == rect.left; }

protected:
    WalkCursor<T, AsPixel> m_cursor;

private:
    // The constexpr condition drops the call for the one-sample cursor, which has no pixel member
    // and would not compile here.
    void attachStorage() {
        if constexpr (AsPixel)
            m_cursor.pixel.attach(nullptr);
    }
};

} // namespace detail

// ---- Image<T> ----

template <class T> class Image<T>::IteratorInterface {
public:
    virtual ~IteratorInterface() = default;
    virtual void start(ProgressUpdateSink* sink = nullptr, double from = 0.0, double to = 1.0) = 0;
    virtual void startInRect(const Rect& rect, ProgressUpdateSink* sink = nullptr, double from = 0.0,
                             double to = 1.0) = 0;
    virtual void next() = 0;
    virtual bool isValid() const = 0;
    virtual bool isAtLineStart() const = 0;
};

// Not related to the writing interface by inheritance, so a function that takes one kind does not
// accept the other.
template <class T> class Image<T>::ConstIteratorInterface {
public:
    virtual ~ConstIteratorInterface() = default;
    virtual void start(ProgressUpdateSink* sink = nullptr, double from = 0.0, double to = 1.0) = 0;
    virtual void startInRect(const Rect& rect, ProgressUpdateSink* sink = nullptr, double from = 0.0,
                             double to = 1.0) = 0;
    virtual void next() = 0;
    virtual bool isValid() const = 0;
    virtual bool isAtLineStart() const = 0;
};

template <class T>
class Image<T>::LeftToRightTopToBottomIterator final
    : public detail::PixelWalk<T, typename Image<T>::IteratorInterface, true, false, false> {
public:
    explicit LeftToRightTopToBottomIterator(Image<T>& image)
        : detail::PixelWalk<T, typename Image<T>::IteratorInterface, true, false, false>(image) {}
    // Reading or assigning the current pixel reads or writes the image.
    Pixel<T>& pixel() { return this->m_cursor.pixel; }
    T* samples() const { return this->m_cursor.ptr(); }
};

template <class T>
class Image<T>::TopToBottomLeftToRightIterator final
    : public detail::PixelWalk<T, typename Image<T>::IteratorInterface, true, true, false> {
public:
    explicit TopToBottomLeftToRightIterator(Image<T>& image)
        : detail::PixelWalk<T, typename Image<T>::IteratorInterface, true, true, false>(image) {}
    // The reference stays bound to the iterator's single cursor, so after next() it refers to
    // another pixel.
    Pixel<T>& pixel() { return this->m_cursor.pixel; }
    T* samples() const { return this->m_cursor.ptr(); }
};

template <class T>
class Image<T>::LeftToRightTopToBottomConstIterator final
    : public detail::PixelWalk<T, typename Image<T>::ConstIteratorInterface, true, false, true> {
public:
    explicit LeftToRightTopToBottomConstIterator(const Image<T>& image)
        : detail::PixelWalk<T, typename Image<T>::ConstIteratorInterface, true, false, true>(image) {}
    const Pixel<T>& pixel() const { return this->m_cursor.pixel; }
    const T* samples() const { return this->m_cursor.ptr(); }
};

// ---- SingleChannelImage<T> ----

template <class T> class SingleChannelImage<T>::IteratorInterface {
public:
    virtual ~IteratorInterface() = default;
    virtual void start(ProgressUpdateSink* sink = nullptr, double from = 0.0, double to = 1.0) = 0;
    virtual void startInRect(const Rect& rect, ProgressUpdateSink* sink = nullptr, double from = 0.0,
                             double to = 1.0) = 0;
    virtual void next() = 0;
    virtual bool isValid() const = 0;
    virtual bool isAtLineStart() const = 0;
};

template <class T> class SingleChannelImage<T>::ConstIteratorInterface {
public:
    virtual ~ConstIteratorInterface() = default;
    virtual void start(ProgressUpdateSink* sink = nullptr, double from = 0.0, double to = 1.0) = 0;
    virtual void startInRect(const Rect& rect, ProgressUpdateSink* sink = nullptr, double from = 0.0,
                             double to = 1.0) = 0;
    virtual void next() = 0;
    virtual bool isValid() const = 0;
    virtual bool isAtLineStart() const = 0;
};

// The base takes an Image<T>&, so a one-channel image is walked with the same stride arithmetic;
// only the cursor differs.
template <class T>
class SingleChannelImage<T>::LeftToRightTopToBottomIterator final
    : public detail::PixelWalk<T, typename SingleChannelImage<T>::IteratorInterface, false, false, false> {
public:
    explicit LeftToRightTopToBottomIterator(SingleChannelImage<T>& image)
        : detail::PixelWalk<T, typename SingleChannelImage<T>::IteratorInterface, false, false, false>(
              image) {}
    // Dereferences the cursor, which is null after a start on an empty rectangle, so check
    // isValid() first.
    T& value() const { return *this->m_cursor.ptr(); }
    T* samples() const { return this->m_cursor.ptr(); }
};

template <class T>
class SingleChannelImage<T>::TopToBottomLeftToRightIterator final
    : public detail::PixelWalk<T, typename SingleChannelImage<T>::IteratorInterface, false, true, false> {
public:
    explicit TopToBottomLeftToRightIterator(SingleChannelImage<T>& image)
        : detail::PixelWalk<T, typename SingleChannelImage<T>::IteratorInterface, false, true, false>(image) {
    }
    T& value() const { return *this->m_cursor.ptr(); }
    T* samples() const { return this->m_cursor.ptr(); }
};

template <class T>
class SingleChannelImage<T>::LeftToRightTopToBottomConstIterator final
    : public detail::PixelWalk<T, typename SingleChannelImage<T>::ConstIteratorInterface, false, false,
                               true> {
public:
    explicit LeftToRightTopToBottomConstIterator(const SingleChannelImage<T>& image)
        : detail::PixelWalk<T, typename SingleChannelImage<T>::ConstIteratorInterface, false, false, true>(
              image) {}
    const T& value() const { return *this->m_cursor.ptr(); }
    const T* samples() const { return this->m_cursor.ptr(); }
};

} // namespace lustrane
