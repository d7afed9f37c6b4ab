/*
 * Turns key presses into main window commands through one constant table. The listing and the
 * lookup both read it, so a row added there reaches both. The lookup reduces a press to a
 * lower-case key and its accelerator modifiers, and both must match a row exactly.
 */
#include "ui/shortcuts.h"

#include <gtk/gtk.h>

#include <array>

namespace orvantis {

namespace {

constexpr auto kNone = GdkModifierType(0);
constexpr auto kCtrl = GDK_CONTROL_MASK;
constexpr auto kAlt = GDK_MOD1_MASK;
constexpr auto kCtrlShift = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

constexpr std::array<Shortcut, 10> kShortcuts = {{
    {GDK_KEY_l, kCtrl, WindowCommand::kFocusAddress},
    {GDK_KEY_d, kAlt, WindowCommand::kFocusAddress},
    {GDK_KEY_F6, kNone, WindowCommand::kFocusAddress},
    {GDK_KEY_Left, kAlt, WindowCommand::kBack},
    {GDK_KEY_Right, kAlt, WindowCommand::kForward},
    {GDK_KEY_F5, kNone, WindowCommand::kRefresh},
    {GDK_KEY_r, kCtrl, WindowCommand::kRefresh},
    {GDK_KEY_Home, kAlt, WindowCommand::kHome},
    {GDK_KEY_s, kCtrlShift, WindowCommand::kCapture},
    {GDK_KEY_Escape, kNone, WindowCommand::kEscape},
}};

}  // namespace

std::span<const Shortcut> WindowShortcuts() { return kShortcuts; }

std::optional<WindowCommand> CommandForKey(guint key, guint state) {
  // Shift stays in the mask: Ctrl+Shift+S arrives as GDK_KEY_S, lowers to GDK_KEY_s and gives
  // kCapture, while Ctrl+S alone gives nothing.
  const guint modifiers = state & gtk_accelerator_get_default_mod_mask();
  const guint lower = gdk_keyval_to_lower(key);
  for (const Shortcut& shortcut : kShortcuts) {
    if (shortcut.key == lower && shortcut.modifiers == modifiers) return shortcut.command;
  }
  return std::nullopt;
}

}  // namespace orvantis
