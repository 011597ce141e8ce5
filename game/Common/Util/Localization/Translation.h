#pragma once
// The table of Arabic/English texts that code looks up by key (popup titles, button labels,
// reward messages): the resource "Translation" (content/Translation.json), loaded on first use
// and kept for the run.
//
//   popup.Show(XQ::Translation::GetFixed("error-title"), ...);
//   std::string msg = engine::Format(XQ::Translation::Get("you_got"), amount);
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "game/Common/Util/Localization/LocalizedString.h"

namespace XQ {

class Translation : public engine::ScriptableObject {
public:
    // A new table holds "quit-msg", "are-you-sure", "ok" and "cancel"; the asset brings its own.
    std::vector<LocalizedWordEntry> LocalizedWords = DefaultWords();
    ENGINE_FIELDS(LocalizedWords)

    static std::vector<LocalizedWordEntry> DefaultWords();

    // The loaded table (null when the asset is missing).
    static std::shared_ptr<Translation> Instance();
    // The first entry with exactly this key, read unshaped; the key itself (and one error log)
    // when there is none.
    static std::string Get(std::string_view key);
    // The same, passed through the display shaping (English comes out unchanged).
    static std::string GetFixed(std::string_view key);

    // Content validation: refreshes every entry's shaped form.
    void OnValidate();

    // Forgets the loaded table (also run by the engine reset).
    static void ResetForTesting();
};

}  // namespace XQ
