/*
 * Exercises a pool that makes components from a template object, hands them out active and takes
 * them back inactive. The starting items are made in the constructor; once they are all out, the
 * pool grows, or, if it is bounded and full, reuses the one handed out longest ago. The active
 * tally and the objects' own active flags have to agree through each hand-out and reset, so the
 * tests look at both.
 */
#include "Common2Test.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/Common/Util/ObjectPooler.h"

namespace {
// The smallest item the pool can hold; its id comes from the base class.
class Row : public XQ::Common::PoolObjectBase {
public:
    ENGINE_COMPONENT(Row)
};
}  // namespace

using XQ::Common::ObjectPooler;

class ObjectPoolerTest : public Common2Test {
protected:
    void SetUp() override {
        Common2Test::SetUp();
        templ = engine::GameObject::Create("row");
        templ->AddComponent<Row>();
        content = engine::GameObject::Create("content")->transform();
        parked = engine::GameObject::Create("parked")->transform();
    }
    // Plain pointers that the fixture never deletes; they are set anew for each test in SetUp.
    engine::GameObject* templ = nullptr;
    engine::Transform* content = nullptr;
    engine::Transform* parked = nullptr;
};

TEST_F(ObjectPoolerTest, HandsOutMadeItemsInOrderThenGrows) {
    ObjectPooler<Row> pool(templ, 3);
    ASSERT_EQ(pool.PooledObjectsCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(pool.PooledObjects[static_cast<size_t>(i)]->gameObject()->activeSelf());
        // An item is named after its id, so "0" shows that none was given.
        EXPECT_EQ(pool.PooledObjects[static_cast<size_t>(i)]->gameObject()->name(),
                  "0");  // ids not generated
    }
    // All three are taken before comparing, which shows that hand-outs follow list order and none
    // is repeated.
    std::vector<Row*> got;
    for (int i = 0; i < 3; ++i) got.push_back(pool.GetObject());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[static_cast<size_t>(i)], pool.PooledObjects[static_cast<size_t>(i)].get());
        EXPECT_TRUE(got[static_cast<size_t>(i)]->gameObject()->activeSelf());
    }
    // The three starting items are out and no bound was given, so a fourth is made and added at
    // the end of the list.
    Row* fourth = pool.GetObject();
    EXPECT_EQ(pool.PooledObjectsCount(), 4);
    EXPECT_EQ(pool.PooledObjects[3].get(), fourth);
    EXPECT_EQ(pool.ActiveCount(), 4);
    EXPECT_EQ(pool.GetAllActive().size(), 4u);
}

TEST_F(ObjectPoolerTest, FullBoundedPoolRecyclesTheOldest) {
    ObjectPooler<Row> pool(templ, 2, 2, content);
    // Handed-out items now go after their siblings instead of before them, which the child index
    // below relies on.
    pool.NewObjectsAsFirstSibling = false;
    Row* a = pool.GetObject();
    Row* b = pool.GetObject();
    ASSERT_EQ(pool.MaxPooledObjects, 2);
    // Both items are out and the bound of 2 is reached. The list goes from a, b to b, a, which
    // makes b the next to be reused.
    Row* again = pool.GetObject();
    EXPECT_EQ(again, a);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_EQ(pool.PooledObjects.back().get(), a);    // moved to the back
    EXPECT_EQ(content->GetChild(1), a->transform());  // and to the bottom of the list
    // A reused item was already counted, so the tally must stay at 2 and not reach 3.
    EXPECT_EQ(pool.ActiveCount(), 2);
    EXPECT_EQ(pool.PooledObjectsCount(), 2);
    EXPECT_EQ(pool.GetObject(), b);
    // The bound is never below the starting count.
    ObjectPooler<Row> wide(templ, 5, 2);
    // The larger of the starting count 5 and the bound 2 is kept.
    EXPECT_EQ(wide.MaxPooledObjects, 5);
}

TEST_F(ObjectPoolerTest, ParentsAndSiblingPlaces) {
    // Items wait under parked while they are not in use and move under content when handed out.
    ObjectPooler<Row> pool(templ, 1, content, false, false, nullptr, parked);
    EXPECT_EQ(pool.PooledObjects[0]->transform()->parent(), parked);
    Row* first = pool.GetObject();
    EXPECT_EQ(first->transform()->parent(), content);  // out of the inactive parent
    // The only starting item is out, so this one is newly made and never passes through parked.
    Row* fresh = pool.GetObject();
    EXPECT_EQ(fresh->transform()->parent(), content);     // made straight under the default parent
    EXPECT_EQ(content->GetChild(0), fresh->transform());  // newest first
    pool.ResetAllPooledObjects();
    EXPECT_EQ(first->transform()->parent(), parked);
    EXPECT_FALSE(pool.IsAnyActive());
}

TEST_F(ObjectPoolerTest, IdsAndResets) {
    ObjectPooler<Row> pool(templ, 3, nullptr, false, true);
    for (auto& r : pool.PooledObjects) {
        EXPECT_GE(r->ObjectUniqueId, 1);
        EXPECT_EQ(r->gameObject()->name(), std::to_string(r->ObjectUniqueId));
    }
    // The second item is chosen because GetObject would give the first, so a match proves the
    // search goes by id.
    int64_t id = pool.PooledObjects[1]->ObjectUniqueId;
    Row* byId = pool.GetObjectById(id);
    ASSERT_EQ(byId, pool.PooledObjects[1].get());
    EXPECT_EQ(pool.ActiveCount(), 1);
    pool.ResetPooledObjectById(id);
    EXPECT_FALSE(byId->gameObject()->activeSelf());
    EXPECT_EQ(pool.ActiveCount(), 0);
    // Counting this reset again would take the tally to -1.
    pool.ResetPooledObject(byId);  // already parked: the tally stays
    EXPECT_EQ(pool.ActiveCount(), 0);
    // Ids start at 1, so nothing matches; the answer is null and no new item is made.
    EXPECT_EQ(pool.GetObjectById(-5), nullptr);

    pool.GetObject();
    pool.GetObject();
    engine::LogCapture log;
    // The arguments are a start and a count. Items 1 and 2 are asked for but only 0 and 1 are out,
    // so the whole call is refused and the tally stays at 2.
    pool.ResetRange(1, 2);  // more than are handed out from there
    EXPECT_EQ(log.CountContaining("[ObjectPooler]::ResetRange : Index out of range."), 1);
    EXPECT_EQ(pool.ActiveCount(), 2);
    pool.ResetRange(-1, 1);
    pool.ResetRange(0, -1);
    EXPECT_EQ(log.CountContaining("Index out of range."), 3);
    pool.ResetRange(0, 2);
    EXPECT_EQ(pool.ActiveCount(), 0);
    EXPECT_TRUE(pool.GetAllActive().empty());
}

TEST_F(ObjectPoolerTest, NoTemplateLeavesAnEmptyPool) {
    engine::LogCapture log;
    ObjectPooler<Row> pool(nullptr, 3);
    EXPECT_EQ(pool.PooledObjectsCount(), 0);
    EXPECT_EQ(pool.GetObject(), nullptr);
    EXPECT_EQ(pool.GetObject(), nullptr);
    // The constructor complains once, and each of the two GetObject calls adds its own error.
    EXPECT_EQ(log.CountContaining("Pooled Object CAN NOT BE NULL!!"), 1);
    EXPECT_EQ(log.CountContaining("Pooled Object is invalid."), 2);
}

TEST_F(ObjectPoolerTest, DestroyedItemsAreSkipped) {
    ObjectPooler<Row> pool(templ, 2, content);
    Row* a = pool.GetObject();
    // Destroyed while handed out and never returned to the pool; a must not be used after this.
    engine::Object::DestroyImmediate(a->gameObject());
    Row* b = pool.GetObject();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->gameObject()->activeSelf());
    // Only b is left; the destroyed item is not reported as active.
    EXPECT_EQ(pool.GetAllActive().size(), 1u);
}
