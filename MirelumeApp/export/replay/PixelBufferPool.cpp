/*
 * Lends out pictures of one fixed size and takes them back when their last shared pointer goes, so
 * steady rendering does not allocate a pixel buffer per frame. The idle list sits behind its own
 * mutex, so a picture may be released on another thread.
 */
#include "export/replay/PixelBufferPool.h"

#include <new>

namespace MirelumeApp {

// One bad side sets both to 0.
PixelBufferPool::PixelBufferPool(int width, int height)
    : width_(width > 0 && height > 0 ? width : 0), height_(width > 0 && height > 0 ? height : 0),
      shelf_(std::make_shared<Shelf>()) {}

std::shared_ptr<media::BgraPicture> PixelBufferPool::take() {
    if (!valid()) return nullptr;
    std::unique_ptr<media::BgraPicture> picture;
    {
        std::lock_guard lock(shelf_->mutex);
        if (!shelf_->idle.empty()) {
            // A reused picture still holds its old pixels, so the borrower has to overwrite all of
            // them.
            picture = std::move(shelf_->idle.back());
            shelf_->idle.pop_back();
        }
    }
    if (!picture) {
        picture.reset(new (std::nothrow) media::BgraPicture);
        if (!picture) return nullptr;
        picture->width = width_;
        picture->height = height_;
        try {
            // Four bytes a pixel: 512 × 512 takes 1,048,576 bytes.
            picture->pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4u);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    // Held weakly, so a picture that outlives the pool is simply deleted.
    std::weak_ptr<Shelf> home = shelf_;
    return std::shared_ptr<media::BgraPicture>(picture.release(), [home](media::BgraPicture* returned) {
        std::unique_ptr<media::BgraPicture> owned(returned);
        if (auto shelf = home.lock()) {
            std::lock_guard lock(shelf->mutex);
            shelf->idle.push_back(std::move(owned));
        }
    });
}

std::size_t PixelBufferPool::idleCount() const {
    std::lock_guard lock(shelf_->mutex);
    return shelf_->idle.size();
}

} // namespace MirelumeApp
