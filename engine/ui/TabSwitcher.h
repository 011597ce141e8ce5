#pragma once
// Tabs over pages: pressing tab i shows page i and hides the others, and shows tab i's
// selected mark (an underline, a highlight) while hiding the other marks. The chat window's
// public and room tabs are one.
//
//   "tabs": [{"ref": 3}, {"ref": 7}], "pages": [{"ref": 4}, {"ref": 8}], "marks": [...], "startTab": 0
//
// Missing pages or marks are skipped; an index outside the tabs is ignored.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine {

class Button;

class TabSwitcher : public Component {
    ENGINE_COMPONENT(TabSwitcher)
public:
    std::vector<Ref<Button>> tabs;
    std::vector<Ref<GameObject>> pages;
    std::vector<Ref<GameObject>> marks;  // optional, one per tab
    int startTab = 0;
    ENGINE_FIELDS(tabs, pages, marks, startTab)

    // Raised with the new tab's index when the shown tab changes.
    Event<int> onTabChanged;

    int currentTab() const { return current_; }
    int tabCount() const { return static_cast<int>(tabs.size()); }
    // Shows tab `index` (ignored outside the tabs); raises onTabChanged when it changes and
    // `notify` is set.
    void Select(int index, bool notify = true);

    void Awake() override;
    void OnDestroy() override;

private:
    void Apply();
    int current_ = -1;
    std::vector<EventToken> tokens_;
};

}  // namespace engine
