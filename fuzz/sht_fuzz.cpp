// Any bytes as a player shot table: the loader must refuse it or answer only
// groups and records that lie whole inside the image, each group closed by its
// end mark, with sources, link slots and behaviour indices inside their
// tables.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "player/shottable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShotTableInf t;
    if (t.LoadImage(std::span<const uint8_t>(data, size)) != 0) {
        if (t.IsLoaded() || t.Group(0) != nullptr) std::abort();
        return 0;
    }
    const std::span<const uint8_t> image = t.Image();
    const uint8_t* begin = image.data();
    const uint8_t* end = begin + image.size();
    if (t.PowerPerLevel() != ShotTableInf::kPowerPerLevel) std::abort();
    for (int g = 0; g < t.GroupCount(); ++g) {
        const ShotRecordInf* first = t.Group(g);
        const int n = t.GroupSize(g);
        if (first == nullptr) {
            if (n != 0) std::abort();
            continue;
        }
        const auto* p = reinterpret_cast<const uint8_t*>(first);
        if (p < begin || n > ShotTableInf::kMaxGroupRecords) std::abort();
        if (end - p <= static_cast<std::ptrdiff_t>(n * ShotTableInf::kRecordSize)) std::abort();
        // The end mark's byte lies inside the image and is negative.
        if (static_cast<int8_t>(p[n * ShotTableInf::kRecordSize]) >= 0) std::abort();
        for (int i = 0; i < n; ++i) {
            const ShotRecordInf* r = t.Record((g << 8) | i);
            if (r != first + i || r->EndsGroup()) std::abort();
            if (r->SourceSlot() > ShotTableInf::kOptionSlots &&
                r->SourceSlot() != ShotRecordInf::kSourceOrigin)
                std::abort();
            if (r->kind == ShotRecordInf::kKindLinkedBeam &&
                (r->linkSlot < 0 || r->linkSlot >= ShotTableInf::kLinkSlots))
                std::abort();
            // Every behaviour index names an entry of its table.
            if (r->fireBehaviour < 0 || r->fireBehaviour >= ShotTableInf::kFireBehaviours ||
                r->updateBehaviour < 0 || r->updateBehaviour >= ShotTableInf::kUpdateBehaviours ||
                r->hitBehaviour < 0 || r->hitBehaviour >= ShotTableInf::kHitBehaviours)
                std::abort();
            shtGroupHasLinkedBeam(t, g, r->SourceSlot());
        }
        if (t.Record((g << 8) | n) != nullptr) std::abort();
    }
    return 0;
}
