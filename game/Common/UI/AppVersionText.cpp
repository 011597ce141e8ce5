/*
 * Writes the label once, in Awake; an object without a Text is left alone.
 */
#include "game/Common/UI/AppVersionText.h"

#include "engine/core/Application.h"
#include "engine/ui/Text.h"

void AppVersionText::Awake() {
    if (auto* text = GetComponent<engine::Text>()) text->text = "v" + engine::Application::version();
}
