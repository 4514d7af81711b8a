// Japanese (and any other) strings: each distinct text is rendered once into
// an area of the large text texture and shown from there as one sprite while
// it keeps being printed.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "core/locktable.h"
#include "core/main.h"
#include "platform/cp932.h"
#include "sprite/ascii.h"
#include "sprite/grpfont.h"
#include "sprite/sprtlib.h"

namespace {

constexpr int kNewRect = 22;
constexpr int kSharingRect = 47;

// The character a fixed advance is measured from, in the game's encoding.
const std::string& MeasureChar() {
    static const std::string text = plat::Utf8ToCp932("仮");
    return text;
}

}  // namespace

void AsciiInf::PlaceJapaneseStr(JapaneseStrInf& r, const FVector& pos) const {
    const FVector at = g_app.Space().FrameOf(pos);
    r.x = at.x;
    r.y = at.y;
    r.z = at.z;
    r.color = state_.color;
    r.color2 = state_.color2;
    r.color3 = state_.color3;
}

void AsciiInf::FillJapaneseStr(JapaneseStrInf& r, const FVector& pos) const {
    r.lifetime = state_.lifetime < 1 ? 1 : state_.lifetime;
    r.printedLifetime = state_.lifetime;
    PlaceJapaneseStr(r, pos);
    r.layer = state_.layer;
    r.scaleX = state_.scaleX;
    r.scaleY = state_.scaleY;
    r.alignH = state_.alignH;
    r.alignV = state_.alignV;
    r.rotation = state_.rotation.Get();
    r.shadow = state_.shadow;
    r.fixedAdvance = state_.fixedAdvance;
}

bool AsciiInf::FindTextArea(int w, int h, int& outX, int& outY) const {
    int x = 0;
    int y = 0;
    // First fit; each move takes the candidate strictly right or down, so the
    // search ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (const JapaneseStrInf& r : jstrs_) {
            const JTextArea* a = r.area.get();
            if (a == nullptr) continue;
            if (a->x + a->w - 1 < x || x + w < a->x || a->y + a->h - 1 < y || y + h < a->y) {
                continue;
            }
            if (a->x + a->w + w < textTextureWidth_) {
                x = a->x + a->w;
            } else {
                x = 0;
                y = a->y + a->h + 1;
                if (y + h > textTextureHeight_) return false;
            }
            moved = true;
            break;
        }
    }
    outX = x;
    outY = y;
    return true;
}

void AsciiInf::JPrintf(const FVector& pos, const char* format, ...) {
    char buffer[kTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Never a lone lead byte at the cut.
    const std::string text(buffer, plat::Cp932Truncate(buffer, kTextSize - 1));

    auto guard = LockSlotGuard(kLockText);
    SprtGroupInf* textGroup = GetTextAnm();
    if (textGroup == nullptr) return;

    for (JapaneseStrInf& found : jstrs_) {
        if (found.font != state_.jfont || found.text != text) continue;
        if (found.lifetime != 0) {
            // Printed again in the same frame: a second record on the same area,
            // shown exactly when the area holds the text.
            JapaneseStrInf& r = jstrs_.emplace_back();
            FillJapaneseStr(r, pos);
            r.font = found.font;
            r.text = text;
            r.width = found.width;
            r.height = found.height;
            r.area = found.area;
            SetupSprite(r.sprite, *textGroup, kSharingRect);
            r.sprite.SetTexRectPixels(r.area->x, r.area->y, r.area->w, r.area->h);
        } else {
            PlaceJapaneseStr(found, pos);
            found.lifetime = 1;
        }
        return;
    }

    const int font = state_.jfont;
    const int advance = state_.fixedAdvance;
    GrpSize size;
    if (advance != 0) {
        size = grpGetTextSize(MeasureChar().c_str(), font);
        size.cx += advance * static_cast<int>(text.size());
    } else {
        size = grpGetTextSize(text.c_str(), font);
    }
    // An area larger than the texture would be rendered past it.
    if (size.cx <= 0 || size.cy <= 0 || size.cx > textTextureWidth_ ||
        size.cy > textTextureHeight_) {
        return;
    }
    int ax = 0;
    int ay = 0;
    if (!FindTextArea(size.cx, size.cy, ax, ay)) return;

    JapaneseStrInf& r = jstrs_.emplace_back();
    FillJapaneseStr(r, pos);
    r.font = font;
    r.text = text;
    r.width = size.cx;
    r.height = size.cy;
    SetupSprite(r.sprite, *textGroup, kNewRect);
    r.sprite.SetTexRectPixels(ax, ay, size.cx, size.cy);
    auto area = std::make_shared<JTextArea>();
    area->x = ax, area->y = ay, area->w = size.cx, area->h = size.cy;
    area->renderSprite = r.sprite;
    r.area = area;

    // The job owns the area too: it renders only while some record still
    // shows it, and the renderer's done flag lives in it.
    PostJob([area = std::move(area), text, font, advance, color3 = r.color3, color2 = r.color2] {
        {
            auto lock = LockSlotGuard(kLockText);
            if (area.use_count() <= 1) return;
        }
        if (g_sprtCtrl == nullptr) return;
        g_sprtCtrl->TextPrintf(
            nullptr, &area->renderSprite, color3, color2, font, 0, advance, &area->ready,
            [keep = area] {}, "%s", text.c_str());
    });
}

void AsciiInf::DrawJapaneseStrs(int layer) {
    SprtCtrlInf* ctrl = g_sprtCtrl;
    if (ctrl == nullptr) return;
    const float S = g_app.GetRenderScale();
    auto guard = LockSlotGuard(kLockText);
    for (auto it = jstrs_.begin(); it != jstrs_.end();) {
        JapaneseStrInf& r = *it;
        if (r.layer != layer) {
            ++it;
            continue;
        }
        if (r.lifetime <= 0) {
            // Gone at once, rendered or not: a pending render job sees that no
            // record shows its area any more.
            it = jstrs_.erase(it);
            continue;
        }
        if (r.IsReady()) {
            SprtInf& s = r.sprite;
            s.SetScale(r.scaleX * S / 2.0f, r.scaleY * S / 2.0f);
            s.anchorX = r.alignH;
            s.anchorY = r.alignV;
            s.SetRotateZ(r.rotation);
            const bool rotated = r.rotation != 0.0f;
            auto draw = [&] {
                if (rotated) {
                    ctrl->DrawSprtQuadRotated(&s);
                } else {
                    ctrl->DrawSprtQuad(&s);
                }
            };
            if (r.shadow != 0) {
                s.pos = {r.x + 2.0f * S, r.y + 2.0f * S, r.z};
                s.color = 0xC0000000u;
                draw();
            }
            s.pos = {r.x, r.y, r.z};
            s.color = r.color;
            draw();
        }
        --r.lifetime;
        ++it;
    }
}

void AsciiInf::FreeJapaneseStrs() {
    auto guard = LockSlotGuard(kLockText);
    // Copies still queued into the text texture would land in areas nobody
    // tracks any more.
    if (SprtGroupInf* textGroup = GetTextAnm();
        textGroup != nullptr && kNewRect < textGroup->spriteCount && g_sprtCtrl != nullptr) {
        const plat::TextureId texture =
            g_sprtCtrl->GetTexture(textGroup->sprites[kNewRect].textureId);
        if (texture) grpDiscardTextJobs(texture);
    }
    jstrs_.clear();
}
