/*
 * Connects each tab button to Select, which records the index and switches pages and marks to
 * match. Awake shows the starting tab without raising onTabChanged.
 */
#include "engine/ui/TabSwitcher.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace engine {

void TabSwitcher::Awake() {
    tokens_.assign(tabs.size(), 0);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (Button* b = tabs[i].get())
            tokens_[i] = b->onClick.Add([this, i] { Select(static_cast<int>(i)); });
    int first = startTab >= 0 && startTab < tabCount() ? startTab : 0;
    if (!tabs.empty()) {
        current_ = first;
        Apply();
    }
}

// The click handlers capture this, so they must be removed before the object goes away.
void TabSwitcher::OnDestroy() {
    for (size_t i = 0; i < tabs.size() && i < tokens_.size(); ++i)
        if (Button* b = tabs[i].get()) b->onClick.Remove(tokens_[i]);
    tokens_.clear();
}

void TabSwitcher::Select(int index, bool notify) {
    if (index < 0 || index >= tabCount()) return;
    bool changed = index != current_;
    current_ = index;
    // Runs for the current tab too, restoring its page, and before the event, so listeners find
    // the new page already active.
    Apply();
    if (changed && notify) onTabChanged.Invoke(index);
}

void TabSwitcher::Apply() {
    auto show = [this](const std::vector<Ref<GameObject>>& list) {
        for (size_t i = 0; i < list.size(); ++i)
            if (GameObject* go = list[i].get()) go->SetActive(static_cast<int>(i) == current_);
    };
    show(pages);
    show(marks);
}

}  // namespace engine
