// The look that all windows and controls share.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint8_t kBackgroundBits = 0x70;
inline constexpr uint8_t kForegroundBits = 0x8F;  // with the blink bit

struct Style {
  // A new window takes the hot-key attribute whole. An item takes only the foreground of this and
  // of the disabled attribute, on its own background.
  uint8_t hot_attr = 0x70;
  uint8_t disabled_attr = 0x01;

  bool shadows = true;  // under windows and push buttons
  bool cursor_after_dialog = false;
  bool cursor_in_dialog = false;
  bool button_markers = false;  // arrows round the focused push button

  uint8_t caption_attr = 0x07;
  uint8_t focused_caption_attr = 0x0F;
  uint8_t selected_field_attr = 0x2F;  // an input field's text until the first key
  uint8_t status_attr = 0x07;

  // Of the controls that AddButton(), the standard boxes and the editor make.
  uint8_t control_attr = 0x70;
  uint8_t focus_attr = 0x7F;
};
inline Style UiStyle;

inline void SetButtonMarkers(bool shown) { UiStyle.button_markers = shown; }

}  // namespace ui
