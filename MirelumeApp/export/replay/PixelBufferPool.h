#pragma once
// Output pictures of one size, reused: a buffer handed out returns to the pool when its last
// holder (the caller, the movie writer) lets go, from any thread. A pool that is gone lets its
// buffers be freed instead.
#include <memory>
#include <mutex>
#include <vector>

#include "media/MovieWriter.h"

namespace MirelumeApp {

class PixelBufferPool {
public:
    // Pictures are 32-bit BGRA, top row first, width × 4 bytes a row.
    PixelBufferPool(int width, int height);
    bool valid() const { return width_ > 0 && height_ > 0; }
    // A picture of the pool's size (its pixels as they were left); null when memory runs out.
    std::shared_ptr<media::BgraPicture> take();
    // Pictures waiting in the pool.
    std::size_t idleCount() const;

private:
    struct Shelf {
        std::mutex mutex;
        std::vector<std::unique_ptr<media::BgraPicture>> idle;
    };
    int width_, height_;
    std::shared_ptr<Shelf> shelf_;
};

} // namespace MirelumeApp
