/*
 * Looks up interface texts by key in one shared table, which is loaded on the first lookup and
 * held by a function-local static. Both getters go through Find, which goes through Instance, so
 * no start-up call is needed. A key without an entry is logged and handed back as the text, so a
 * label shows something.
 */
#include "game/Common/Util/Localization/Translation.h"

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "game/Common/Extensions/StringExtension.h"

namespace XQ {

namespace {
std::shared_ptr<Translation>& Loaded() {
    static std::shared_ptr<Translation> table;
    static bool resetAdded = false;
    if (!resetAdded) {
        resetAdded = true;
        engine::PlayerLoop::AddResetHook([] { Translation::ResetForTesting(); });
    }
    return table;
}

// The returned pointer outlives the local shared_ptr because Loaded() still holds the table; don't
// keep it across ResetForTesting. A missing table looks the same to callers as a missing key.
const LocalizedWordEntry* Find(std::string_view key) {
    auto table = Translation::Instance();
    if (!table) return nullptr;
    for (const auto& e : table->LocalizedWords)
        if (e.Key == key) return &e;
    return nullptr;
}
}  // namespace

std::vector<LocalizedWordEntry> Translation::DefaultWords() {
    return {
        {"quit-msg", {"الخروج من اللعبة", "Quit"}},
        {"are-you-sure", {"هل انت متأكد؟", "Are you sure?"}},
        {"ok", {"حسناً", "OK"}},
        {"cancel", {"إلغاء", "CANCEL"}},
    };
}

std::shared_ptr<Translation> Translation::Instance() {
    auto& table = Loaded();
    // A failed load leaves the pointer null, so the next call tries again.
    if (!table) table = engine::Resources::Load<Translation>("Translation");
    return table;
}

std::string Translation::Get(std::string_view key) {
    if (const LocalizedWordEntry* e = Find(key)) return e->Value.GetValue();
    engine::Log::Error("[Translation]: No such key! , " + std::string(key));
    return std::string(key);
}

std::string Translation::GetFixed(std::string_view key) {
    if (const LocalizedWordEntry* e = Find(key))
        return Common::StringExtension::FixRtlLetters(e->Value.GetValue());
    engine::Log::Error("[Translation]: No such key! , " + std::string(key));
    return std::string(key);
}

void Translation::OnValidate() {
    for (auto& e : LocalizedWords) e.Value.OnValidate();
}

// Drops only the shared reference: a caller still holding the pointer from Instance() keeps its
// table, and the next lookup loads a new one.
void Translation::ResetForTesting() {
    Loaded().reset();
}

}  // namespace XQ
