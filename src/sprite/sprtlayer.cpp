// Draw layers and the cameras that go with them: one drawing-chain callback
// per drawn layer, each gathering its layer's sprites from both lists.
#include <iterator>

#include "core/func.h"
#include "core/locktable.h"
#include "core/mother.h"
#include "sprite/sprtlib.h"

namespace {

template <int Layer, bool Reset>
int OnDrawLayer(void* arg) {
    auto* ctrl = static_cast<SprtCtrlInf*>(arg);
    // Where drawing passes from one camera group to another, or other modules
    // have set views of their own since.
    if constexpr (Reset) ctrl->ResetCameraCache();
    return ctrl->DrawLayer(Layer);
}

struct LayerCallback {
    int priority;
    int layer;
    FuncCallback callback;
};

template <int Priority, int Layer, bool Reset = false>
constexpr LayerCallback Row() {
    return {Priority, Layer, &OnDrawLayer<Layer, Reset>};
}

constexpr bool kReset = true;

// By drawing-chain priority: the layers interleave with the other modules' drawing.
constexpr LayerCallback kLayerRows[] = {
    Row<5, 0>(),           Row<7, 1>(),           Row<9, 2>(),          Row<10, 3, kReset>(),
    Row<11, 4>(),          Row<13, 5>(),          Row<16, 6, kReset>(), Row<18, 7>(),
    Row<20, 8>(),          Row<21, 9>(),          Row<22, 10>(),        Row<24, 11>(),
    Row<27, 12, kReset>(), Row<28, 13>(),         Row<33, 14>(),        Row<34, 15>(),
    Row<37, 16>(),         Row<40, 17>(),         Row<43, 18>(),        Row<46, 19>(),
    Row<49, 20, kReset>(), Row<50, 21>(),         Row<60, 22>(),        Row<62, 23>(),
    Row<63, 43, kReset>(), Row<64, 24, kReset>(), Row<65, 25>(),        Row<68, 27, kReset>(),
    Row<69, 28>(),         Row<72, 26, kReset>(), Row<73, 29>(),        Row<74, 44>(),
    Row<76, 30>(),         Row<77, 45>(),         Row<78, 31>(),        Row<79, 46>(),
    Row<80, 47>(),         Row<81, 32>(),         Row<82, 48>(),        Row<83, 33>(),
    Row<98, 34>(),         Row<99, 49>(),         Row<100, 35>(),       Row<101, 50>(),
    Row<103, 36>(),        Row<104, 51>(),
};
static_assert(std::size(kLayerRows) == SprtCtrlInf::kLayerCallbacks);

// The layer a sprite is drawn with. Main-list sprites on 43-51 join the
// screen layers 26 and 29-36; overlay sprites draw only on 43-51.
int MainListLayer(int layer) {
    if (layer >= 44 && layer <= 51) return layer - 15;
    return layer == 43 ? 26 : layer;
}

int OverlayListLayer(int layer) {
    if (layer >= 29 && layer <= 36) return layer + 15;
    return layer == 26 ? 43 : 45;
}

// Empties the draw list, unlinking every node so none keeps pointers into it.
void ClearDrawList(LinkInf<SprtInf*>& draw) {
    for (LinkInf<SprtInf*>* node = draw.next; node != &draw;) {
        LinkInf<SprtInf*>* next = node->next;
        node->next = node->prev = node;
        node = next;
    }
    draw.InitHead();
}

// Camera-cache values beyond those of the side-dependent rows. Layer 39 keeps
// its own value: it applies camera 3, which layers 3-5 must not take for theirs.
constexpr int kCacheView4 = 9;
constexpr int kCacheView2 = 10;
constexpr int kCacheView3 = 13;
constexpr int kCacheLayer39 = 14;

}  // namespace

int SprtCtrlInf::LayerDrawPriority(int layer) {
    for (const LayerCallback& row : kLayerRows)
        if (row.layer == layer) return row.priority;
    return -1;
}

void SprtCtrlInf::RegisterLayerCallbacks() {
    for (int i = 0; i < kLayerCallbacks; ++i) {
        const LayerCallback& row = kLayerRows[i];
        layerEntries_[i] = funcAddDrawEnabled(row.priority, row.callback, this);
        if (layerEntries_[i] != nullptr) layerEntries_[i]->holder = &layerEntries_[i];
    }
}

void SprtCtrlInf::RemoveLayerCallbacks() {
    for (funcChainInf*& entry : layerEntries_) {
        if (entry != nullptr && g_funcCtrl != nullptr) g_funcCtrl->Remove(entry);
        entry = nullptr;
    }
}

int SprtCtrlInf::DrawLayer(int layer) {
    // Sprites made by worker threads wait until the layer is drawn.
    auto guard = LockSlotGuard(kLockSprite);
    LinkInf<SprtInf*>& draw = lists_.draw;
    const struct {
        LinkInf<SprtInf*>* list;
        int (*effectiveLayer)(int);
    } passes[] = {{&lists_.main, &MainListLayer}, {&lists_.overlay, &OverlayListLayer}};
    for (const auto& pass : passes) {
        ClearDrawList(draw);
        int gathered = 0;
        for (LinkInf<SprtInf*>* node = pass.list->next; node != pass.list; node = node->next) {
            SprtInf* sprite = node->item;
            if (sprite->deleteMark != 0 || pass.effectiveLayer(sprite->layer) != layer) continue;
            draw.PushBack(&sprite->drawNode);
            ++gathered;
        }
        if (gathered == 0) continue;
        SetLayerCamera(layer, 0);
        for (LinkInf<SprtInf*>* node = draw.next; node != &draw; node = node->next) {
            DrawSprt(node->item);
            ++drawnSprites;
        }
    }
    ClearDrawList(draw);
    return kFuncNext;
}

void SprtCtrlInf::SetLayerCamera(int layer, int side) {
    MotherInf& mother = g_mother;
    auto cameraWithFogOff = [&](int camera) {
        mother.SetCamera(camera);
        mother.DisableFog();
    };
    auto threeDOff = [&] {
        mother.DisableZWrite();
        mother.SetRenderState(plat::CmpFunc::Always);
    };
    auto screenLayer = [&](int cache, auto apply) {
        if (cameraCache == cache) return;
        apply();
        threeDOff();
        // Quads on the screen layers are placed by the view origin alone.
        quadOffsetX = quadOffsetY = 0.0f;
        cameraCache = cache;
    };

    if (layer == 39) {
        cameraWithFogOff(3);
        cameraCache = kCacheLayer39 + side;
    } else if (layer == 41 || layer == 42) {
        mother.SelectView(3);
        mother.DisableFog();
        cameraCache = kCacheView3;
    } else if ((layer >= 0 && layer <= 2) || layer == 37 || layer == 38 || layer == 40) {
        cameraCache = 0;
    } else if (layer >= 3 && layer <= 19) {
        const int cache = side + (layer <= 5 ? 1 : layer <= 11 ? 3 : 5);
        if (cameraCache == cache) return;
        cameraWithFogOff(0);
        cameraCache = cache;
    } else if (layer >= 20 && layer <= 23) {
        // No cache value is stored: these layers apply on every call.
        if (cameraCache == side + 7) return;
        mother.ApplyCameraFor(1);
        threeDOff();
    } else if (layer == 24 || layer == 25) {
        screenLayer(kCacheView4, [&] { mother.SelectView(4); });
    } else if (layer == 32 || layer == 33 || layer == 47 || layer == 48) {
        screenLayer(side + 11, [&] { mother.ApplyCameraFor(5); });
    } else if (layer >= 26 && layer <= 51) {
        screenLayer(kCacheView2, [&] { mother.SelectView(2); });
    }
}
