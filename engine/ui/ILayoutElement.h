#pragma once
// What a UI element asks of the layout: minimum, preferred and flexible sizes per axis.
// Negative values mean "no opinion".
namespace engine {

struct LayoutProps {
    float minWidth = -1, preferredWidth = -1, flexibleWidth = -1;
    float minHeight = -1, preferredHeight = -1, flexibleHeight = -1;
};

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    // Adds this element's opinion; called bottom-up (children are measured already).
    virtual void CalculateLayout(LayoutProps& props) = 0;
    // Higher wins where two elements on one object both answer.
    virtual int layoutPriority() const { return 0; }
};

// Something that sets sizes or positions (layout groups, fitters); called top-down.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayout() = 0;
    // Fitters size their own object before the groups place its children.
    virtual bool isSelfController() const { return false; }
};

}  // namespace engine
