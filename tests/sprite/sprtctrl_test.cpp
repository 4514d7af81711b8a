/*
 * Checks how sprite records are taken, named by handles, listed, linked to parents and freed
 * again. Before each test a fixture loads one file of five scripts into a slot; the tests create
 * sprites from it, act on them through SprtID handles or the manager, and read back the lists, the
 * records and an event log. Deletion has two steps: Delete and MarkDelete leave the record in
 * place with a mark, and RunFrame then frees it, except where a test calls FreeSprt itself. Small
 * effect objects hung on sprites write the log, whose order shows which owner was freed first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/func.h"
#include "core/memctrl.h"
#include "sprite/sprtlib.h"
#include "support/sprite_fixture.h"

namespace {

// Shared by every effect object and outliving each fixture, so SetUp has to clear it; otherwise
// events from one test's sprites would show up in the next test's comparison.
std::vector<std::string> g_tagEvents;

// Records when the manager deletes its owner and when interrupts reach it.
class Tag : public SprtFuncBaseInf {
  public:
    Tag(SprtInf* owner, std::string name) : SprtFuncBaseInf(owner), name_(std::move(name)) {}
    ~Tag() override { g_tagEvents.push_back(name_ + " deleted"); }
    // Logged apart from the destructor: this marks the moment the owner is freed, the destructor
    // the moment the tag itself goes. Tests that care only about the first go through Freed().
    int OnDelete() override {
        g_tagEvents.push_back(name_ + " freed");
        return 0;
    }
    int OnInterrupt(int n) override {
        g_tagEvents.push_back(name_ + " interrupt " + std::to_string(n));
        return 0;
    }

  private:
    std::string name_;
};

// Ends its owner at its first frame.
class Ender : public SprtFuncBaseInf {
  public:
    using SprtFuncBaseInf::SprtFuncBaseInf;
    ~Ender() override { g_tagEvents.push_back("ender deleted"); }
    // A result of 1 ends the owner; the script of that frame is then not run.
    int Calc() override { return 1; }
    int OnDelete() override {
        // Reads the owner while it is being freed, so the record must still hold its fields at
        // this point. The number logged tells whether the script consumed the interrupt.
        g_tagEvents.push_back("ender freed, interrupt " + std::to_string(owner->pendingInterrupt));
        return 0;
    }
};

// The new tag is not returned or kept here: it belongs to the sprite passed as its owner and goes
// when that sprite is freed.
void Label(SprtInf* s, const std::string& name) {
    MemCtrlInf::New<Tag>("sprtctrl_test Tag", s, name);
}

// The events without the objects' destructions.
std::vector<std::string> Freed() {
    std::vector<std::string> out;
    for (const std::string& e : g_tagEvents) {
        if (e.find(" deleted") == std::string::npos) out.push_back(e);
    }
    return out;
}

// The values are positions in the script list that SetUp hands to PictureFile, so the two must
// keep the same order. Numbers outside 0 to 4 name no script.
enum Script {
    kShow = 0,      // picture 0, stays
    kDieAtOne = 1,  // asks for deletion at time 1
    kBreeder = 2,   // creates a child of its own script at time 0
    kWaiter = 3,    // waits for interrupt 1, then moves to y = 5
    kOther = 4,     // as kShow, another number
};

// Fixture holding the loaded script file and helpers for making children and measuring lists.
class SprtCtrlTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_tagEvents.clear();
        AnmScript dieAtOne;
        dieAtOne.Sprite(0, 0).Delete(1);
        AnmScript breeder;
        breeder.Child(0, kBreeder).Stay(0);
        AnmScript waiter;
        // The first number of each step is its time, so all of this lies at time 0. The script
        // halts at Wait; only interrupt 1 carries it to the label and on to the step that sets y
        // to 5, which makes y a sign that the interrupt was run.
        waiter.Sprite(0, 0).Wait(0).InterruptLabel(0, 1).Pos(0, 0, 5).Stay(0);
        group = LoadAnm(kSlot, "sprites.anm",
                        PictureFile({ShowScript(), dieAtOne, breeder, waiter, ShowScript()}));
        ASSERT_NE(group, nullptr);
    }

    // Goes through the handle, so a refused creation gives null. A new child is placed in front of
    // its older siblings, which the tests on freeing and searching rely on.
    SprtInf* Child(SprtInf* parent, int script = kShow) {
        SprtID id;
        group->CreateChildSprt(&id, script, parent, 0);
        return id.GetSprt();
    }

    // The list is a ring closed by its own head, which carries no sprite. The walk ends on
    // returning to the head, so an empty list gives 0.
    int Count(LinkInf<SprtInf*>& list) {
        int n = 0;
        for (auto* node = list.next; node != &list; node = node->next) ++n;
        return n;
    }

    static constexpr int kSlot = 5;
    SprtGroupInf* group = nullptr;
};

}  // namespace

// A handle has a serial in its high 16 bits and the pool slot in its low 16. Slots go out from the
// top down while one serial counter runs across all sprites: the first gets serial 1 and slot
// 65535, the second serial 2 and slot 65534.
TEST_F(SprtCtrlTest, TheFirstSpriteTakesTheTopSlotAndResolvesThroughTheLists) {
    SprtID a;
    SprtInf* s = Create(group, kShow, &a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(a.id, 0x0001FFFFu);
    EXPECT_EQ(s->poolIndex, 0xFFFF);
    EXPECT_TRUE(manager->IsPoolSprt(s));
    EXPECT_EQ(s->handle.id, a.id);
    EXPECT_EQ(a.GetSprt(), s);
    EXPECT_NE(s->flags & SprtInf::kFlagManaged, 0u);

    SprtID b;
    SprtInf* t = Create(group, kShow, &b);
    EXPECT_EQ(b.id, 0x0002FFFEu);
    EXPECT_EQ(b.GetSprt(), t);
}

TEST_F(SprtCtrlTest, AFreedSlotIsReusedFirstAndItsOldHandlesGoDead) {
    SprtID a, b;
    Create(group, kShow, &a);
    Create(group, kShow, &b);
    // Copies are needed because Delete sets the handle it is called on to 0.
    const SprtID oldA = a, oldB = b;
    a.Delete();
    b.Delete();
    EXPECT_EQ(a.id, 0u);
    RunFrame();

    SprtID c, d;
    Create(group, kShow, &c);
    Create(group, kShow, &d);
    // The frame frees a and then b, leaving slot 0xFFFE to be taken first. Serials carry on at 3
    // and 4 instead of starting over, and that difference is what makes the old handles to the
    // same slots fail.
    EXPECT_EQ(c.id, 0x0003FFFEu);  // the slot freed last comes back first
    EXPECT_EQ(d.id, 0x0004FFFFu);
    // A failed lookup through a handle sets that handle to 0, so it is done on a copy and oldB
    // keeps its value.
    SprtID stale = oldB;
    EXPECT_EQ(stale.GetSprt(), nullptr);
    EXPECT_EQ(stale.id, 0u);
    stale = oldA;
    EXPECT_EQ(stale.GetSprtOrDummy(), manager->Dummy());
    EXPECT_EQ(stale.id, 0u);
    EXPECT_EQ(manager->getSprt(oldA), nullptr);
    EXPECT_NE(manager->getSprt(d), nullptr);
}

TEST_F(SprtCtrlTest, TheSerialWrapsFrom65535ToOne) {
    SprtInf* s = Create(group, kShow);
    ASSERT_NE(s, nullptr);
    // Creation used serial 1, so serials 2 to 65535 bring the counter to its last value. The next
    // one is 1, not 0; handle value 0 stands for no sprite.
    for (int serial = 2; serial <= 65535; ++serial) manager->NewSprtID(s);
    EXPECT_EQ(s->handle.id, 0xFFFFFFFFu);
    EXPECT_EQ(manager->NewSprtID(s).id, 0x0001FFFFu);
}

TEST_F(SprtCtrlTest, PoolExhaustionFallsBackToTheHeapUpToALimit) {
    std::vector<SprtInf*> taken;
    // Takes every pool record. Slots go out in descending order, so the last one taken is slot 0.
    for (int i = 0; i < kSprtPoolSize; ++i) taken.push_back(manager->AllocSprt());
    EXPECT_EQ(taken.back()->poolIndex, 0);

    SprtID id;
    SprtInf* heap = Create(group, kShow, &id);
    ASSERT_NE(heap, nullptr);
    EXPECT_FALSE(manager->IsPoolSprt(heap));
    EXPECT_EQ(heap->poolIndex, kHeapPoolIndex);
    // The low half of a heap handle is 0xFFFF, the same as for pool slot 65535, so the slot number
    // cannot tell the two apart.
    EXPECT_EQ(id.id & 0xFFFFu, 0xFFFFu);
    EXPECT_EQ(id.GetSprt(), heap);

    // A script that multiplies sprites runs into a ceiling instead of memory's end.
    for (SprtInf* s = manager->AllocSprt(); s != nullptr; s = manager->AllocSprt()) {
        taken.push_back(s);
    }
    SprtID refused;
    EXPECT_EQ(Create(group, kShow, &refused), nullptr);
    EXPECT_EQ(refused.id, 0u);
    // The list holds pool and heap records alike. Once pool slots are back, creation prefers them
    // to the heap again, although the first heap sprite is still alive.
    for (SprtInf* s : taken) manager->FreeSprt(s);
    SprtInf* again = Create(group, kShow, &id);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(manager->IsPoolSprt(again));
}

// Heap handles differ by their serial alone. With the heap full but for one
// record of long-lived sprites, one more is made and freed until the serial
// has wrapped twice over theirs and pool slot 65535's: each time it gets a
// handle nobody holds, and loses it when freed.
TEST_F(SprtCtrlTest, HeapSpritesNeverShareAHandleAcrossSerialWraps) {
    SprtID topId;
    // Occupies pool slot 65535, whose handles share their low half with the heap's. Its serial
    // must therefore be avoided just like those of the heap sprites.
    SprtInf* top = Create(group, kShow, &topId);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->poolIndex, kHeapPoolIndex);
    std::vector<SprtInf*> filler;
    for (int i = 1; i < kSprtPoolSize; ++i) filler.push_back(manager->AllocSprt());

    // Indexed by serial; 0x10000 entries cover every value the high half can take.
    std::vector<bool> held(0x10000);
    held[topId.id >> 16] = true;
    std::vector<std::pair<SprtID, SprtInf*>> keepers;
    // Starts at 1 so that exactly one heap record stays available for the loop below.
    for (int i = 1; i < kMaxHeapSprites; ++i) {
        SprtID id;
        SprtInf* s = Create(group, kShow, &id);
        ASSERT_NE(s, nullptr);
        ASSERT_FALSE(manager->IsPoolSprt(s));
        ASSERT_FALSE(held[id.id >> 16]) << "heap sprite " << i;
        held[id.id >> 16] = true;
        keepers.emplace_back(id, s);
    }

    int clashes = 0, unresolved = 0, outlived = 0;
    // 131072 creations against 65535 usable serials take the counter past each held serial at
    // least twice, so a counter that did not skip them would be seen in clashes.
    for (int i = 0; i < 2 * 0x10000; ++i) {
        SprtID id;
        SprtInf* s = Create(group, kShow, &id);
        ASSERT_NE(s, nullptr);
        if (held[id.id >> 16]) ++clashes;
        if (manager->getSprt(id) != s) ++unresolved;
        // Frees at once, without a frame, because the next round needs this same last heap record.
        manager->FreeSprt(s);
        if (manager->getSprt(id) != nullptr) ++outlived;
    }
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(unresolved, 0);
    EXPECT_EQ(outlived, 0);
    EXPECT_EQ(manager->getSprt(topId), top);
    int wrong = 0;
    for (const auto& [id, s] : keepers) wrong += manager->getSprt(id) != s;
    EXPECT_EQ(wrong, 0);
    for (SprtInf* s : filler) manager->FreeSprt(s);
}

// Flag 1 shifts the given position by (320, 16), flag 2 puts the sprite at the front of its list
// instead of the back, and flag 4 chooses the overlay list. They combine, so 6 means the front of
// the overlay list. A layer of -1 keeps the template's layer.
TEST_F(SprtCtrlTest, CreationFlagsPlaceAndListTheSprite) {
    const FVector origin;
    SprtInf* s = nullptr;
    group->CreateSprtEx(nullptr, nullptr, kShow, &origin, 0.5f, 23, 1, &s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ownerOffset, FVector(320, 16, 0));
    EXPECT_FLOAT_EQ(s->rotation.z, 0.5f);
    EXPECT_EQ(s->layer, 23);
    EXPECT_EQ(s->OriginMode(), 1);  // every layer up to 23 at creation
    EXPECT_EQ(s->createFlags, 1);

    // Flag 8 without a position leaves the offset alone; a reused record starts at 0.
    s->ownerOffset = {5, 6, 7};
    manager->MarkDelete(s);
    RunFrame();
    SprtID reused;
    group->CreateSprtEx(&reused, nullptr, kShow, nullptr, 0.0f, -1, 8, &s);
    EXPECT_EQ(reused.id & 0xFFFFu, 0xFFFFu);
    EXPECT_EQ(s->ownerOffset, FVector());
    EXPECT_EQ(s->layer, 0);  // the template's

    SprtListSetInf* lists = manager->ListSet();
    SprtInf* back = nullptr;
    SprtInf* front = nullptr;
    SprtInf* overlay = nullptr;
    SprtInf* overlayFront = nullptr;
    group->CreateSprtEx(nullptr, nullptr, kShow, nullptr, 0, -1, 0, &back);
    group->CreateSprtEx(nullptr, nullptr, kShow, nullptr, 0, -1, 2, &front);
    group->CreateSprtEx(nullptr, nullptr, kShow, nullptr, 0, -1, 4, &overlay);
    group->CreateSprtEx(nullptr, nullptr, kShow, nullptr, 0, -1, 6, &overlayFront);
    EXPECT_EQ(lists->main.prev->item, back);
    EXPECT_EQ(lists->main.next->item, front);
    EXPECT_EQ(lists->overlay.prev->item, overlay);
    EXPECT_EQ(lists->overlay.next->item, overlayFront);
    // The three are front, the reused sprite from above, and back.
    EXPECT_EQ(Count(lists->main), 3);
    EXPECT_EQ(Count(lists->overlay), 2);
    EXPECT_EQ(back->PauseClass(), 2);  // the template's
    EXPECT_EQ(overlay->PauseClass(), 0);
    EXPECT_EQ(overlay->flags & SprtInf::kFlagOverlay, SprtInf::kFlagOverlay);
    EXPECT_EQ(back->flags & SprtInf::kFlagOverlay, 0u);
}

TEST_F(SprtCtrlTest, AMissingScriptMakesNoSprite) {
    // Both outputs start with values other than 0 and null, so the checks prove that a refused
    // creation overwrites them.
    SprtID id(0x12345678u);
    SprtInf unrelated;
    SprtInf* out = &unrelated;
    for (int script : {-1, 5, 1000}) {
        EXPECT_EQ(group->CreateSprtEx(&id, nullptr, script, nullptr, 0, 0, 0, &out).id, 0u);
        EXPECT_EQ(id.id, 0u);
        EXPECT_EQ(out, nullptr);
    }
    SprtInf* parent = Create(group, kShow);
    EXPECT_EQ(group->CreateChildSprt(&id, 9, parent, 0).id, 0u);
    EXPECT_EQ(group->CreateChildSprtAt(&id, -3, parent, 0).id, 0u);
    EXPECT_EQ(parent->childCount, 0);
    EXPECT_EQ(parent->handle.id, 0x0001FFFFu);  // no record was taken before it
    EXPECT_EQ(Count(manager->ListSet()->main), 1);
}

TEST_F(SprtCtrlTest, ChildrenOfASpriteOutsideTheListsAreRefused) {
    // This record was not made by the manager and stands in neither of its lists, so a child would
    // have no place to be linked in. Both ways of creating a child must refuse it.
    SprtInf embedded;
    embedded.Reset();
    SprtID id;
    EXPECT_EQ(group->CreateChildSprt(&id, kShow, &embedded, 0).id, 0u);
    EXPECT_EQ(group->CreateChildSprtAt(&id, kShow, &embedded, 0).id, 0u);
    EXPECT_EQ(Count(manager->ListSet()->main), 0);
}

TEST_F(SprtCtrlTest, DeletingAParentFreesItsChildrenFirst) {
    SprtID parentId;
    SprtInf* parent = Create(group, kShow, &parentId);
    SprtInf* c1 = Child(parent);
    SprtInf* c2 = Child(parent);  // in front of c1
    // The tree is now parent with c2 then c1, and g under c1. Freeing goes depth first with
    // children ahead of their parent, which gives c2, g, c1, parent.
    SprtInf* g = Child(c1);
    ASSERT_TRUE(parent && c1 && c2 && g);
    EXPECT_EQ(parent->childCount, 2);
    Label(parent, "parent");
    Label(c1, "c1");
    Label(c2, "c2");
    Label(g, "g");

    SprtID keep = parentId;
    parentId.Delete();
    EXPECT_EQ(parentId.id, 0u);
    // The marks reach the whole tree inside the Delete call, before any frame has run.
    for (SprtInf* s : {parent, c1, c2, g}) EXPECT_EQ(s->deleteMark, 1);
    EXPECT_EQ(keep.GetSprt(), parent);  // marked sprites resolve until they are freed
    RunFrame();
    EXPECT_EQ(Freed(),
              (std::vector<std::string>{"c2 freed", "g freed", "c1 freed", "parent freed"}));
    EXPECT_EQ(Count(manager->ListSet()->main), 0);
}

TEST_F(SprtCtrlTest, AScriptThatAsksForDeletionTakesItsChildren) {
    SprtInf* parent = Create(group, kDieAtOne);
    SprtInf* child = Child(parent);
    ASSERT_TRUE(parent && child);
    Label(child, "child");
    EXPECT_EQ(child->deleteMark, 0);
    RunFrame();
    // Only the child carries a tag, so its one event is the full log; the empty list shows that
    // the parent went in the same frame.
    EXPECT_EQ(Freed(), (std::vector<std::string>{"child freed"}));
    EXPECT_EQ(Count(manager->ListSet()->main), 0);
}

TEST_F(SprtCtrlTest, AnEffectThatEndsItsOwnerGoesWithItBeforeTheScriptRuns) {
    SprtInf* s = Create(group, kWaiter);
    ASSERT_NE(s, nullptr);
    MemCtrlInf::New<Ender>("sprtctrl_test Ender", s);
    // Still being 1 when the owner is freed proves that the script was skipped.
    s->pendingInterrupt = 1;  // the script would take it if it ran
    RunFrame();
    EXPECT_EQ(g_tagEvents, (std::vector<std::string>{"ender freed, interrupt 1", "ender deleted"}));
    EXPECT_TRUE(manager->ListSet()->main.IsEmpty());
}

TEST_F(SprtCtrlTest, EachListIsFreedAtItsOwnUpdate) {
    SprtInf* main = Create(group, kShow);
    SprtInf* overlay = Create(group, kShow, nullptr, 4);
    Label(main, "main");
    Label(overlay, "overlay");
    // Between the overlay update (14) and the main update (44): the main
    // sprite goes this frame, the overlay sprite at the next.
    struct Marks {
        SprtCtrlInf* manager;
        SprtInf* main;
        SprtInf* overlay;
    } marks{manager.get(), main, overlay};
    funcChainInf* entry = funcAddCalcEnabled(
        20,
        [](void* arg) {
            auto* m = static_cast<Marks*>(arg);
            m->manager->MarkDelete(m->main);
            m->manager->MarkDelete(m->overlay);
            // Runs once only. In the second frame the main sprite has already been freed and must
            // not be marked again.
            return static_cast<int>(kFuncRemove);
        },
        &marks);
    ASSERT_NE(entry, nullptr);
    RunFrame();
    EXPECT_EQ(Freed(), (std::vector<std::string>{"main freed"}));
    RunFrame();
    EXPECT_EQ(Freed(), (std::vector<std::string>{"main freed", "overlay freed"}));
}

// The tree is c1 then c2 under top, with g under c1. Each match uses up one count and the sprite
// met at count 0 is the answer; -1 matches any script number. A search for kShow with count 1
// passes c1, enters it with 0 and returns g.
TEST_F(SprtCtrlTest, FindChildCountsAsTheTreeIsWalked) {
    SprtInf* top = Create(group, kShow);
    SprtInf* c2 = Child(top, kOther);
    SprtInf* c1 = Child(top);  // first in the list
    SprtInf* g = Child(c1);
    SprtID topId = top->handle;

    EXPECT_EQ(topId.FindChild(-1, 0), c1);
    EXPECT_EQ(topId.FindChild(-1, 1), g);  // the count is 0 when the search enters c1
    // A subtree's decrements stay in the subtree: two matches there leave the
    // top level's count at 1, which c2 only brings down to 0.
    EXPECT_EQ(topId.FindChild(-1, 2), nullptr);
    EXPECT_EQ(topId.FindChild(kOther, 0), c2);
    EXPECT_EQ(topId.FindChild(kShow, 1), g);
    EXPECT_EQ(topId.FindChildID(kOther, 0).id, c2->handle.id);
    EXPECT_EQ(topId.FindChildID(kOther, 1).id, 0u);

    top->scriptId = -2;  // a searching sprite of id -2 answers its last child
    EXPECT_EQ(topId.FindChild(77, 0), c2);

    g->handle.Delete();
    RunFrame();
    top->scriptId = kShow;
    // With g gone, c1 lowers the count from 1 to 0, its subtree offers nothing, and c2 is the
    // answer.
    EXPECT_EQ(topId.FindChild(-1, 1), c2);
}

TEST_F(SprtCtrlTest, InterruptsReachTheSpriteAndItsDirectChildrenOnly) {
    SprtInf* top = Create(group, kWaiter);
    SprtInf* child = Child(top, kWaiter);
    SprtInf* grand = Child(child, kWaiter);
    Label(top, "top");
    Label(child, "child");
    Label(grand, "grand");
    SprtID id = top->handle;
    // Only stores the number and tells the effects; no script runs yet. The grandchild waits on
    // the same script, so its untouched fields show that delivery stops one level down.
    id.Interrupt2();
    EXPECT_EQ(g_tagEvents, (std::vector<std::string>{"top interrupt 2", "child interrupt 2"}));
    EXPECT_EQ(top->pendingInterrupt, 2);
    EXPECT_EQ(child->pendingInterrupt, 2);
    EXPECT_EQ(grand->pendingInterrupt, 0);

    // Clears the stored 2s so that the next checks depend on interrupt 1 alone.
    top->pendingInterrupt = child->pendingInterrupt = 0;
    // Unlike the call above, this runs the scripts at once: y is already 5 without a frame.
    id.InterruptNow(1);
    EXPECT_EQ(top->pos.y, 5.0f);
    EXPECT_EQ(child->pos.y, 5.0f);
    EXPECT_EQ(grand->pos.y, 0.0f);
}

TEST_F(SprtCtrlTest, TreeSwitchesReachEveryDescendant) {
    SprtInf* top = Create(group, kShow);
    SprtInf* c1 = Child(top);
    SprtInf* c2 = Child(top);
    SprtInf* g = Child(c1);
    SprtID id = top->handle;
    id.Hide();
    for (SprtInf* s : {top, c1, c2, g}) EXPECT_EQ(s->flags & SprtInf::kFlagVisible, 0u);
    id.Show();
    for (SprtInf* s : {top, c1, c2, g}) EXPECT_NE(s->flags & SprtInf::kFlagVisible, 0u);
    SprtID childId = c1->handle;
    // Freezing acts downward from c1, so g stops as well while the parent and the sibling c2 go
    // on.
    childId.Freeze();
    EXPECT_EQ(top->frozen, 0u);
    EXPECT_EQ(c2->frozen, 0u);
    EXPECT_EQ(c1->frozen, 1u);
    EXPECT_EQ(g->frozen, 1u);
    id.Resume();
    for (SprtInf* s : {top, c1, c2, g}) EXPECT_EQ(s->frozen, 0u);
}

TEST_F(SprtCtrlTest, GroupDeletionSparesMarkedSpritesOnlyWhenAsked) {
    SprtInf* plain = Create(group, kShow);
    SprtInf* kept = Create(group, kShow);
    // Bit 2 exempts a sprite only when the second argument is true; with false it is marked like
    // the others.
    kept->groupDeletion |= 2;
    manager->DeleteSlotSprts(kSlot, true);
    EXPECT_EQ(plain->deleteMark, 1);
    EXPECT_EQ(kept->deleteMark, 0);
    manager->DeleteSlotSprts(kSlot, false);
    EXPECT_EQ(kept->deleteMark, 1);
    manager->DeleteSlotSprts(kSlot + 1, false);  // an empty slot is nothing to do
}

TEST_F(SprtCtrlTest, AScriptCreatingItselfAtTimeZeroStops) {
    SprtInf* s = Create(group, kBreeder);
    ASSERT_NE(s, nullptr);
    // Counted before any frame: creation itself runs the script's time 0, so each child makes the
    // next one within the same call. The chain has to end by 64 sprites, or creation would not
    // return.
    const int sprites = Count(manager->ListSet()->main);
    EXPECT_GT(sprites, 1);
    EXPECT_LE(sprites, 64);
    RunFrame();
}

TEST_F(SprtCtrlTest, ReplaceScriptMovesTheHandleToANewSprite) {
    SprtID id;
    SprtInf* old = Create(group, kShow, &id);
    const SprtID before = id;
    // The handle is rewritten to name the new sprite, so earlier copies of it do not follow. The
    // old sprite is left inactive with an offset of -1.
    id.ReplaceScript(kWaiter);
    SprtInf* now = id.GetSprt();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, old);
    EXPECT_NE(id.id, before.id);
    EXPECT_EQ(now->scriptNo, kWaiter);
    EXPECT_EQ(old->offset, -1);
    EXPECT_FALSE(old->IsActive());
}

TEST_F(SprtCtrlTest, ChildAtStartsWhereItsParentIsWithoutHangingFromIt) {
    SprtInf* parent = Create(group, kShow);
    parent->ownerOffset = {10, 20, 0};
    parent->pos = {1, 2, 0};
    parent->rotation = {0, 0, 0.25f};
    parent->layer = 7;
    SprtID id;
    group->CreateChildSprtAt(&id, kShow, parent, 0);
    SprtInf* s = id.GetSprt();
    ASSERT_NE(s, nullptr);
    // The parent's offset and position are summed, 10 + 1 and 20 + 2, since without a parent link
    // nothing adds them later. The null parent and root and the child count of 0 confirm that no
    // link was made.
    EXPECT_EQ(s->ownerOffset, FVector(11, 22, 0));
    EXPECT_EQ(s->scriptOffset, FVector(1, 2, 0));
    EXPECT_FLOAT_EQ(s->rotation.z, 0.25f);
    EXPECT_EQ(s->layer, 7);
    EXPECT_EQ(s->parent, nullptr);
    EXPECT_EQ(s->root, nullptr);
    EXPECT_EQ(parent->childCount, 0);
}

// Serial 5 with slot 3 was never handed out here, so lookups fail. Setters and getters then act on
// the manager's dummy record, which spares callers a null check.
TEST_F(SprtCtrlTest, ADeadHandleWritesIntoTheDummy) {
    SprtID dead(0x00050003u);
    int (*callback)(SprtInf*) = [](SprtInf*) { return 0; };
    dead.SetCallback(callback);
    EXPECT_EQ(manager->Dummy()->callback, callback);
    // Set again because the failed lookup has turned the handle into 0.
    dead = SprtID(0x00050003u);
    EXPECT_EQ(dead.GetPos(), &manager->Dummy()->pos);
    dead = SprtID(0x00050003u);
    dead.SetScale(3, 3);  // nothing to do
    dead.Interrupt1();
    dead.Delete();
    EXPECT_EQ(dead.id, 0u);
    EXPECT_FALSE(dead.IsAlive());
}
