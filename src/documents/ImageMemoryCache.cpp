/*
 * Keeps pictures in slots within a byte budget and drops the least recently used ones that no hold
 * or keep protects. One mutex guards the slots and the counters, and methods ending in Locked
 * expect it to be held. A changed picture goes through setResidentLocked, which calls evictLocked,
 * which in turn adjusts the buffer pool's share. hold() waits until its claims fit, and releasing
 * a Hold or setting the capacity wakes the waiters. Dropped pictures are collected in a local list
 * so that their pixels are freed after the mutex is released.
 */
#include "documents/ImageMemoryCache.h"

#include "engine/BufferPool.h"
#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <unistd.h>

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

uint64_t bytesOf(const QImage& image)
{
    return image.isNull() ? 0 : uint64_t(image.sizeInBytes());
}

} // namespace

ImageMemoryCache::ImageMemoryCache(uint64_t capacityBytes)
    : m_capacity(capacityBytes)
{
}

ImageMemoryCache& ImageMemoryCache::shared()
{
    // Never destroyed: photos may release their slots during the process's exit.
    static ImageMemoryCache* cache = [] {
        auto* shared = new ImageMemoryCache(defaultCapacity());
        std::lock_guard lock(shared->m_mutex);
        // lendRoomLocked does nothing without this flag, so it must be set before the call that
        // gives the pool its first share.
        shared->m_lendsRoomToBufferPool = true;
        shared->lendRoomLocked();
        return shared;
    }();
    return *cache;
}

uint64_t ImageMemoryCache::physicalMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it can't tell; 4 GiB is then assumed.
    return (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : (uint64_t(4) << 30);
}

uint64_t ImageMemoryCache::defaultCapacity()
{
    // With 16 GiB of memory, no setting gives 4 GiB, a setting of 100 is raised to 256 MiB and one
    // of 20000 is cut to 12 GiB. The inner std::max keeps the upper bound from falling below the
    // lower one, which std::clamp doesn't allow.
    const uint64_t physical = physicalMemory();
    const qint64 megabytes = UserDefaults::standard().integerValue(QStringLiteral("imageMemoryBudgetMB"));
    // A value set by the user keeps between 256 MB and three quarters of the memory;
    // without one, a quarter of the memory, at least 512 MB and at most 32 GB.
    if (megabytes > 0)
        return std::clamp(uint64_t(megabytes) * kMiB, 256 * kMiB, std::max(256 * kMiB, physical / 4 * 3));
    return std::clamp(physical / 4, 512 * kMiB, 32768 * kMiB);
}

uint64_t ImageMemoryCache::capacity() const
{
    std::lock_guard lock(m_mutex);
    return m_capacity;
}

void ImageMemoryCache::setCapacity(uint64_t bytes)
{
    std::vector<QImage> freed;
    {
        std::lock_guard lock(m_mutex);
        m_capacity = bytes;
        evictLocked(freed);
    }
    // A larger capacity may be what a waiting hold() needs.
    m_released.notify_all();
}

uint64_t ImageMemoryCache::residentBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_resident;
}

uint64_t ImageMemoryCache::peakResidentBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

void ImageMemoryCache::resetPeak()
{
    std::lock_guard lock(m_mutex);
    m_peak = m_resident;
}

uint64_t ImageMemoryCache::heldBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

ImageMemoryCache::SlotPtr ImageMemoryCache::createSlot()
{
    SlotPtr slot(new Slot(this));
    std::lock_guard lock(m_mutex);
    // The list has plain pointers and keeps no slot alive; the slot's destructor takes it out
    // again.
    m_slots.push_back(slot.get());
    return slot;
}

void ImageMemoryCache::unregister(Slot* slot)
{
    QImage freed;
    {
        std::lock_guard lock(m_mutex);
        // No claim has to be given back here: a Hold owns a SlotPtr, so a held slot isn't
        // destroyed.
        m_slots.erase(std::remove(m_slots.begin(), m_slots.end(), slot), m_slots.end());
        if (!slot->m_image.isNull())
            m_resident -= slot->m_bytes;
        freed = std::move(slot->m_image);
        slot->m_image = QImage();
        lendRoomLocked();
    }
}

uint64_t ImageMemoryCache::keptBytesLocked() const
{
    uint64_t kept = 0;
    for (const Slot* s : m_slots)
        if (s->m_keeps > 0 && s->m_holds == 0 && !s->m_image.isNull())
            kept += s->m_bytes;
    return kept;
}

uint64_t ImageMemoryCache::promisedBytesLocked() const
{
    uint64_t unprotected = 0;
    for (const Slot* s : m_slots)
        if (!s->m_image.isNull() && s->m_holds == 0 && s->m_keeps == 0)
            unprotected += s->m_bytes;
    return unprotected + m_held + keptBytesLocked();
}

void ImageMemoryCache::lendRoomLocked()
{
    if (!m_lendsRoomToBufferPool)
        return;
    // A floor of an eighth of the pool's most: room for the runs side by side to hand their
    // planes on to each other, which spares the kernel's zeroing of fresh pages.
    const uint64_t promised = promisedBytesLocked();
    // The comparison avoids an unsigned wrap-around when more is promised than the capacity
    // allows; the pool then gets just the floor.
    const uint64_t room = m_capacity > promised ? m_capacity - promised : 0;
    const uint64_t floor = GLMCPP::BufferPool::maximumCapacity() / 8;
    GLMCPP::BufferPool::setCapacity(size_t(std::min<uint64_t>(std::max(room, floor), SIZE_MAX)));
}

void ImageMemoryCache::evictLocked(std::vector<QImage>& freed)
{
    // Each round counts anew and drops one picture. With capacity 100, 30 held and three
    // unprotected pictures of 40, the sums are 150, 110 and 70, so the two oldest go. If only
    // protected pictures remain, the loop ends even above the capacity.
    for (;;) {
        // What memory holds or is promised: the pictures nobody protects, the claims of
        // the holds and the pictures that are only kept.
        uint64_t unprotected = 0;
        Slot* oldest = nullptr;
        for (Slot* s : m_slots) {
            if (s->m_image.isNull() || s->m_holds > 0 || s->m_keeps > 0)
                continue;
            unprotected += s->m_bytes;
            if (!oldest || s->m_lastUse < oldest->m_lastUse)
                oldest = s;
        }
        if (!oldest || unprotected + m_held + keptBytesLocked() <= m_capacity)
            break;
        freed.push_back(std::move(oldest->m_image));
        oldest->m_image = QImage();
        // Size and bytes stay in the slot, so an evicted picture can still be told from an empty
        // slot and its claim is known.
        oldest->m_evicted = true;
        m_resident -= oldest->m_bytes;
    }
    // Taken after the eviction, so a short excess before it doesn't count as the peak.
    m_peak = std::max(m_peak, m_resident);
    lendRoomLocked();
}

void ImageMemoryCache::claimLocked(Slot& slot)
{
    m_held += slot.m_claim;
}

void ImageMemoryCache::unclaimLocked(Slot& slot)
{
    m_held -= slot.m_claim;
    slot.m_claim = 0;
}

void ImageMemoryCache::setResidentLocked(Slot& slot, const QImage& image, std::vector<QImage>& freed)
{
    if (!slot.m_image.isNull())
        m_resident -= slot.m_bytes;
    freed.push_back(std::move(slot.m_image));
    slot.m_image = image;
    slot.m_evicted = false;
    slot.m_size = image.isNull() ? QSize() : image.size();
    slot.m_bytes = bytesOf(image);
    m_resident += slot.m_bytes;
    // A new generation makes restore() refuse a reload that began before this change.
    ++slot.m_generation;
    touchLocked(slot);
    // With a claim of 50 and a picture of 80, m_held grows by 30 and the claim becomes 80, so that
    // unclaimLocked later subtracts exactly what was added. A smaller picture leaves the claim as
    // it is.
    if (slot.m_holds > 0 && slot.m_bytes > slot.m_claim) {
        // A picture larger than its hold announced counts with its real size.
        m_held += slot.m_bytes - slot.m_claim;
        slot.m_claim = slot.m_bytes;
    }
    evictLocked(freed);
}

ImageMemoryCache::Hold ImageMemoryCache::hold(std::initializer_list<Need> needs)
{
    Hold hold;
    hold.m_cache = this;
    std::vector<QImage> freed;
    {
        std::unique_lock lock(m_mutex);
        auto claimOf = [](const Need& need) {
            const Slot& s = *need.slot;
            return s.hasPictureLocked() ? s.m_bytes : need.bytesIfEmpty;
        };
        // Slots already held cost nothing more. Unprotected pictures are left out of the sum,
        // since evictLocked can drop them.
        m_released.wait(lock, [&] {
            uint64_t claimed = 0, incoming = 0;
            for (const Need& need : needs) {
                if (!need.slot || need.slot->m_holds > 0)
                    continue;
                claimed += claimOf(need);
                if (need.slot->m_image.isNull())
                    incoming += claimOf(need);
            }
            // With capacity 100, 60 held and 10 kept, a claim of 40 waits; once 30 are released,
            // 30 + 10 + 40 fits. If nothing is held, even an oversized request goes ahead, as no
            // release could ever make it fit. Slots needed together belong in one call, because a
            // thread that still has a Hold may otherwise wait for its own claim.
            return incoming == 0 || m_held == 0 || m_held + keptBytesLocked() + claimed <= m_capacity;
        });
        for (const Need& need : needs) {
            if (!need.slot)
                continue;
            Slot& s = *need.slot;
            // Only the first hold of a slot adds a claim; further ones just raise the count.
            if (s.m_holds++ == 0) {
                s.m_claim = claimOf(need);
                claimLocked(s);
            }
            touchLocked(s);
            hold.m_slots.push_back(need.slot);
        }
        evictLocked(freed);
    }
    return hold;
}

ImageMemoryCache::Hold ImageMemoryCache::keep(std::initializer_list<SlotPtr> kept)
{
    Hold hold;
    hold.m_cache = this;
    hold.m_keep = true;
    std::vector<QImage> freed;
    {
        std::lock_guard lock(m_mutex);
        for (const SlotPtr& slot : kept) {
            if (!slot)
                continue;
            // A keep never waits. It shields the picture from eviction, but its bytes count
            // against later holds.
            ++slot->m_keeps;
            touchLocked(*slot);
            hold.m_slots.push_back(slot);
        }
        evictLocked(freed);
    }
    return hold;
}

ImageMemoryCache::Hold::Hold(Hold&& other) noexcept
    : m_cache(other.m_cache)
    , m_slots(std::move(other.m_slots))
    , m_keep(other.m_keep)
{
    // An emptied source makes its own release() return early, so the counts drop only once.
    other.m_slots.clear();
}

ImageMemoryCache::Hold& ImageMemoryCache::Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        // The counts this Hold already has must be given back before its slots are overwritten.
        release();
        m_cache = other.m_cache;
        m_slots = std::move(other.m_slots);
        m_keep = other.m_keep;
        other.m_slots.clear();
    }
    return *this;
}

void ImageMemoryCache::Hold::release()
{
    if (m_slots.empty() || !m_cache)
        return;
    {
        std::lock_guard lock(m_cache->m_mutex);
        for (const SlotPtr& slot : m_slots) {
            if (m_keep) {
                --slot->m_keeps;
            } else if (--slot->m_holds == 0) {
                m_cache->unclaimLocked(*slot);
            }
        }
        m_cache->lendRoomLocked();
    }
    // Cleared outside the lock, because dropping the last pointer to a slot runs its destructor,
    // which locks the same mutex.
    m_slots.clear();
    m_cache->m_released.notify_all();
}

// ---- Slots ----

ImageMemoryCache::Slot::~Slot()
{
    m_cache->unregister(this);
}

QImage ImageMemoryCache::Slot::image()
{
    std::lock_guard lock(m_cache->m_mutex);
    if (!m_image.isNull())
        m_cache->touchLocked(*this);
    // The returned QImage shares the pixels, so it stays usable after an eviction, and their
    // memory lives as long as that copy.
    return m_image;
}

void ImageMemoryCache::Slot::store(const QImage& image, bool* changed)
{
    std::vector<QImage> freed;
    // Storing a null image in an empty slot changes nothing, but in an evicted slot it is a
    // change: the slot then counts as empty, no longer as evicted.
    bool same = false;
    {
        std::lock_guard lock(m_cache->m_mutex);
        // The same picture is one whose pixels are shared with the stored one.
        same = m_image.isNull() ? (image.isNull() && !m_evicted)
                                : (!image.isNull() && m_image.cacheKey() == image.cacheKey());
        if (!same)
            m_cache->setResidentLocked(*this, image, freed);
    }
    if (changed)
        *changed = !same;
}

bool ImageMemoryCache::Slot::restore(const QImage& image, uint64_t generation)
{
    // Declared before the lock and therefore destroyed after it, so the pixels are freed with the
    // mutex open.
    std::vector<QImage> freed;
    std::lock_guard lock(m_cache->m_mutex);
    // The caller passes the generation read before reloading. If something was stored meanwhile,
    // the reload is stale and dropped; of two reloads with one generation only the first gets in.
    if (m_generation != generation || !m_evicted || image.isNull())
        return false;
    m_cache->setResidentLocked(*this, image, freed);
    return true;
}

void ImageMemoryCache::Slot::demote()
{
    std::lock_guard lock(m_cache->m_mutex);
    // Zero is the lowest mark, so this picture is among the first to go; nothing is evicted yet.
    m_lastUse = 0;
}

void ImageMemoryCache::Slot::markEvicted(QSize size, uint64_t bytes)
{
    std::vector<QImage> freed;
    std::lock_guard lock(m_cache->m_mutex);
    m_cache->setResidentLocked(*this, QImage(), freed);
    // Set after setResidentLocked, which clears all three. As the image is null, these bytes
    // aren't part of m_resident.
    m_size = size;
    m_bytes = bytes;
    m_evicted = true;
}

uint64_t ImageMemoryCache::Slot::generation() const
{
    std::lock_guard lock(m_cache->m_mutex);
    return m_generation;
}

bool ImageMemoryCache::Slot::hasPicture() const
{
    std::lock_guard lock(m_cache->m_mutex);
    return hasPictureLocked();
}

bool ImageMemoryCache::Slot::isResident() const
{
    std::lock_guard lock(m_cache->m_mutex);
    return !m_image.isNull();
}

bool ImageMemoryCache::Slot::isEvicted() const
{
    std::lock_guard lock(m_cache->m_mutex);
    return m_evicted;
}

bool ImageMemoryCache::Slot::isHeld() const
{
    std::lock_guard lock(m_cache->m_mutex);
    return m_holds > 0;
}

QSize ImageMemoryCache::Slot::size() const
{
    std::lock_guard lock(m_cache->m_mutex);
    // Still the picture's size after an eviction, so it can be asked without reloading.
    return m_size;
}

uint64_t ImageMemoryCache::Slot::bytes() const
{
    std::lock_guard lock(m_cache->m_mutex);
    return m_bytes;
}
