#pragma once
// Field lists longer than one declaration allows: each TORVA_FIELD_GROUP names a part of the
// list, and the class's VisitFields calls the parts in order.
#include "engine/core/Reflection.h"

#define TORVA_FIELD_GROUP(GroupName, ...)                                 \
    template <class Self_, class Visitor_>                                \
    static void GroupName(Self_& self, Visitor_& v) {                     \
        ENGINE_REFL_FOR_EACH(ENGINE_REFL_VISIT_ONE, __VA_ARGS__)          \
    }
