#pragma once
// Keeps copies of one template object that are switched off and on instead of being destroyed
// and made again (rows of the scrolling lists). A bounded pool reuses its oldest item once it
// holds MaxPooledObjects items and all are handed out. Main thread only.
//
//   XQ::Common::ObjectPooler<CarListingItem> pool(rowTemplate, 10, content, false, true);
//   CarListingItem* row = pool.GetObject();       // activated, first child of `content`
//   pool.ResetAllPooledObjects();                 // all parked again
//
// Items live in the scene: destroying their parents destroys them, and a destroyed item is
// skipped from then on. ActiveCount is the pool's own tally: items that callers switch off
// themselves are not counted off.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Random.h"
#include "game/Common/Util/PoolObjectBase.h"

namespace XQ::Common {

template <class T>
class ObjectPooler {
    static_assert(std::is_base_of_v<PoolObjectBase, T>, "pooled items derive from PoolObjectBase");

public:
    // Places a newly made item instead of the default parenting.
    using SetObjectParentAction = std::function<void(T* poolObject, engine::Transform* transform)>;

    std::vector<engine::Ref<T>> PooledObjects;
    int MaxPooledObjects = -1;  // zero or less: unbounded
    bool NewObjectsAsFirstSibling = true;
    engine::Ref<engine::GameObject> pooledObject;
    engine::Ref<engine::Transform> defaultParent;
    engine::Ref<engine::Transform> inactiveParent;
    bool worldPositionStays = false;
    SetObjectParentAction customSetParentAction;
    bool autoGenerateObjectIds = false;

    ObjectPooler(engine::GameObject* pooledObject, int prePooledObjectsCount,
                 engine::Transform* defaultParent = nullptr, bool worldPositionStays = false,
                 bool autoGenerateObjectIds = false, SetObjectParentAction customSetParentAction = nullptr,
                 engine::Transform* inactiveParent = nullptr) {
        Construct(pooledObject, prePooledObjectsCount, defaultParent, worldPositionStays,
                  autoGenerateObjectIds, std::move(customSetParentAction), inactiveParent);
    }
    ObjectPooler(engine::GameObject* pooledObject, int prePooledObjectsCount, int maxPooledObjects,
                 engine::Transform* defaultParent = nullptr, bool worldPositionStays = false,
                 bool autoGenerateObjectIds = false, SetObjectParentAction customSetParentAction = nullptr,
                 engine::Transform* inactiveParent = nullptr) {
        Construct(pooledObject, prePooledObjectsCount, defaultParent, worldPositionStays,
                  autoGenerateObjectIds, std::move(customSetParentAction), inactiveParent);
        if (maxPooledObjects > 0)
            MaxPooledObjects =
                prePooledObjectsCount > maxPooledObjects ? prePooledObjectsCount : maxPooledObjects;
    }

    int PooledObjectsCount() const { return static_cast<int>(PooledObjects.size()); }
    int ActiveCount() const { return activeCount_; }
    bool IsAnyActive() const { return activeCount_ != 0; }

    // Hands out the first parked item, else reuses the oldest one of a full bounded pool, else
    // makes a new one.
    T* GetObject() {
        if (!pooledObject) {
            engine::Log::Error("Pooled Object is invalid.");
            return nullptr;
        }
        for (auto& ref : PooledObjects) {
            T* item = ref.get();
            if (!item || item->gameObject()->activeSelf()) continue;
            if (inactiveParent) item->transform()->SetParent(defaultParent.get(), worldPositionStays);
            item->gameObject()->SetActive(true);
            if (defaultParent) PlaceSibling(item);
            ++activeCount_;
            return item;
        }
        if (MaxPooledObjects > 0 && PooledObjectsCount() >= MaxPooledObjects) {
            // Recycle the front (least recently made or reused) item; it stays active and
            // keeps its id, name and parent. The caller refills it.
            for (size_t i = 0; i < PooledObjects.size(); ++i) {
                engine::Ref<T> front = PooledObjects[i];
                if (!front) continue;
                PooledObjects.erase(PooledObjects.begin() + static_cast<std::ptrdiff_t>(i));
                PooledObjects.push_back(front);
                PlaceSibling(front.get());
                return front.get();
            }
        }
        T* item = MakeItem();
        if (!item) return nullptr;
        if (customSetParentAction)
            customSetParentAction(item, item->transform());
        else if (defaultParent)
            item->transform()->SetParent(defaultParent.get(), worldPositionStays);
        item->gameObject()->SetActive(true);
        NameItem(item);
        PlaceSibling(item);
        PooledObjects.push_back(item);
        ++activeCount_;
        return item;
    }

    // The first item with this id, activated (and moved under the default parent when an
    // inactive parent is configured); null when none has it.
    T* GetObjectById(int64_t id) {
        T* item = FindById(id);
        if (!item) return nullptr;
        if (inactiveParent) item->transform()->SetParent(defaultParent.get(), worldPositionStays);
        if (!item->gameObject()->activeSelf()) {
            ++activeCount_;
            item->gameObject()->SetActive(true);
        }
        return item;
    }

    // Active items in pool order.
    std::vector<T*> GetAllActive() const {
        std::vector<T*> out;
        for (auto& ref : PooledObjects)
            if (T* item = ref.get(); item && item->gameObject()->activeSelf()) out.push_back(item);
        return out;
    }

    void ResetAllPooledObjects() {
        for (auto& ref : PooledObjects) {
            T* item = ref.get();
            if (!item) continue;
            if (inactiveParent) item->transform()->SetParent(inactiveParent.get(), worldPositionStays);
            item->gameObject()->SetActive(false);
        }
        activeCount_ = 0;
    }

    // Parks the items at list positions [startingIndex, startingIndex + count), counting each
    // off the tally.
    void ResetRange(int startingIndex, int count) {
        if (startingIndex < 0 || count < 0 || count > activeCount_ - startingIndex ||
            startingIndex + count > PooledObjectsCount()) {
            engine::Log::Error("[ObjectPooler]::ResetRange : Index out of range.");
            return;
        }
        for (int i = startingIndex; i < startingIndex + count; ++i) {
            T* item = PooledObjects[static_cast<size_t>(i)].get();
            if (item) {
                item->gameObject()->SetActive(false);
                if (inactiveParent) item->transform()->SetParent(inactiveParent.get(), worldPositionStays);
            }
            --activeCount_;
        }
    }

    void ResetPooledObjectById(int64_t id) {
        if (T* item = GetObjectById(id)) ResetPooledObject(item);
    }

    // Parks one item (not re-parented).
    void ResetPooledObject(T* obj) {
        if (!obj) return;
        if (obj->gameObject()->activeSelf()) --activeCount_;
        obj->gameObject()->SetActive(false);
    }

private:
    void Construct(engine::GameObject* templ, int count, engine::Transform* defParent, bool stays,
                   bool autoIds, SetObjectParentAction action, engine::Transform* inactive) {
        if (!templ) {
            engine::Log::Error("Pooled Object CAN NOT BE NULL!!");
            return;
        }
        pooledObject = templ;
        defaultParent = defParent;
        worldPositionStays = stays;
        autoGenerateObjectIds = autoIds;
        customSetParentAction = std::move(action);
        inactiveParent = inactive;
        for (int i = 0; i < count; ++i) {
            T* item = MakeItem();
            if (!item) break;
            if (customSetParentAction)
                customSetParentAction(item, item->transform());
            else if (inactiveParent)
                item->transform()->SetParent(inactiveParent.get(), worldPositionStays);
            else if (defaultParent)
                item->transform()->SetParent(defaultParent.get(), worldPositionStays);
            item->gameObject()->SetActive(false);
            NameItem(item);
            PooledObjects.push_back(item);
        }
        activeCount_ = 0;
    }

    // A copy of the template (no parent) with its id drawn when asked.
    T* MakeItem() {
        engine::GameObject* copy = engine::Instantiate(pooledObject.get());
        if (!copy) return nullptr;
        T* item = copy->GetComponent<T>();
        if (!item) {
            engine::Log::Error("[ObjectPooler] The pooled object has no component of the pooled type.");
            engine::Object::Destroy(copy);
            return nullptr;
        }
        if (autoGenerateObjectIds) {
            // A draw in [1, 89897787) plus the game clock, summed as floats.
            float id = static_cast<float>(engine::Random::Range(1, 89'897'787)) + engine::Time::time();
            item->ObjectUniqueId = static_cast<int64_t>(id);
        }
        return item;
    }
    void NameItem(T* item) { item->gameObject()->set_name(std::to_string(item->ObjectUniqueId)); }
    void PlaceSibling(T* item) {
        if (NewObjectsAsFirstSibling)
            item->transform()->SetAsFirstSibling();
        else
            item->transform()->SetAsLastSibling();
    }
    T* FindById(int64_t id) const {
        for (auto& ref : PooledObjects)
            if (T* item = ref.get(); item && item->ObjectUniqueId == id) return item;
        return nullptr;
    }

    int activeCount_ = 0;
};

}  // namespace XQ::Common
