#pragma once

#include <QImage>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

// The decoded originals and final images of all photos within one budget of bytes.
// Each picture lives in a slot of its photo. A slot that no running work holds may lose
// its pixels, the least recently used first, when room is needed; an evicted slot keeps
// the size of its picture and knows that it was evicted, so that its photo can make the
// picture again. Thumbnails, settings and analysis results are not kept here.
//
// Work that uses a picture holds its slot for as long as it uses it. A hold waits until
// the bytes it may bring into memory fit into the budget beside the other holds (one
// that cannot fit at all is granted when no other hold exists, so that it runs alone
// instead of never); holding a picture that is in memory already never waits. A keep
// (the photo the preview shows) only protects what is in memory, without waiting.
//
// The shared cache lends what its budget does not use to the engine's pool of idle
// working buffers (BufferPool): while the pictures fill the budget the pool keeps only a
// floor, so that the buffers the runs hand on to each other do not come on top of it.
class ImageMemoryCache {
public:
    class Slot;
    using SlotPtr = std::shared_ptr<Slot>;

    explicit ImageMemoryCache(uint64_t capacityBytes);
    ImageMemoryCache(const ImageMemoryCache&) = delete;
    ImageMemoryCache& operator=(const ImageMemoryCache&) = delete;

    // The cache of all photos, with the budget of the user default "imageMemoryBudgetMB"
    // (megabytes, clamped), or by default a quarter of the physical memory (clamped).
    static ImageMemoryCache& shared();
    static uint64_t defaultCapacity();
    static uint64_t physicalMemory();

    uint64_t capacity() const;
    // A smaller budget evicts at once what no longer fits.
    void setCapacity(uint64_t bytes);
    // Bytes of the pictures in memory, and the most there ever were since resetPeak().
    uint64_t residentBytes() const;
    uint64_t peakResidentBytes() const;
    void resetPeak();
    // Bytes that the running holds claim.
    uint64_t heldBytes() const;

    SlotPtr createSlot();

    class Slot {
    public:
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

        // The picture when it is in memory (which counts as a use), else null.
        QImage image();
        // Stores a picture (null: none): no longer evicted. The same picture again changes nothing.
        void store(const QImage& image, bool* changed = nullptr);
        // Stores the picture made again for an evicted slot, unless the slot was stored,
        // cleared or handed a picture since the generation was read.
        bool restore(const QImage& image, uint64_t generation);
        // Counts the picture as the least recently used: work that is done with it for now.
        void demote();
        // Gives the slot a state without pixels: evicted with the size (as a copy of an evicted photo).
        void markEvicted(QSize size, uint64_t bytes);
        uint64_t generation() const;
        // Resident, or evicted and to be made again.
        bool hasPicture() const;
        bool isResident() const;
        bool isEvicted() const;
        bool isHeld() const;
        // The picture's size (kept while evicted); empty without a picture.
        QSize size() const;
        uint64_t bytes() const;

    private:
        friend class ImageMemoryCache;
        explicit Slot(ImageMemoryCache* cache)
            : m_cache(cache)
        {
        }
        bool hasPictureLocked() const { return !m_image.isNull() || m_evicted; }
        ImageMemoryCache* m_cache;
        QImage m_image; // the rest under the cache's mutex, like this
        QSize m_size;
        uint64_t m_bytes = 0;
        uint64_t m_claim = 0; // what the holds count for this slot
        uint64_t m_lastUse = 0;
        uint64_t m_generation = 0;
        int m_holds = 0;
        int m_keeps = 0;
        bool m_evicted = false;
    };

    // A slot to hold and the bytes to count for it while it has no picture yet.
    struct Need {
        SlotPtr slot;
        uint64_t bytesIfEmpty = 0;
    };

    // Holds (or keeps) slots until destroyed or released.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        ~Hold() { release(); }
        void release();
        bool isEmpty() const { return m_slots.empty(); }

    private:
        friend class ImageMemoryCache;
        ImageMemoryCache* m_cache = nullptr;
        std::vector<SlotPtr> m_slots;
        bool m_keep = false;
    };

    // Waits until the slots fit (see above), then holds them.
    Hold hold(std::initializer_list<Need> needs);
    // Protects the slots' pictures in memory from eviction, without waiting.
    Hold keep(std::initializer_list<SlotPtr> kept);

private:
    void unregister(Slot* slot);
    // Frees the least recently used unprotected pictures while the budget is exceeded;
    // the pixels go to the given list, to be released after the mutex.
    void evictLocked(std::vector<QImage>& freed);
    void setResidentLocked(Slot& slot, const QImage& image, std::vector<QImage>& freed);
    void claimLocked(Slot& slot);
    void unclaimLocked(Slot& slot);
    uint64_t keptBytesLocked() const;
    void touchLocked(Slot& slot) { slot.m_lastUse = ++m_clock; }
    // What the pictures, the holds' claims and the kept pictures take of the budget.
    uint64_t promisedBytesLocked() const;
    // The shared cache: gives the buffer pool the room the budget leaves.
    void lendRoomLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    uint64_t m_capacity;
    uint64_t m_resident = 0;
    uint64_t m_peak = 0;
    uint64_t m_held = 0;
    uint64_t m_clock = 0;
    std::vector<Slot*> m_slots;
    bool m_lendsRoomToBufferPool = false;
};
