#pragma once
// Base of every pooled list row: carries the row's id, set by the pool when it generates ids,
// otherwise by the list that uses the pool.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace XQ::Common {

class PoolObjectBase : public engine::Component {
public:
    int64_t ObjectUniqueId = 0;
    ENGINE_FIELDS(ObjectUniqueId)
};

}  // namespace XQ::Common
