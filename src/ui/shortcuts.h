#pragma once

#include <gdk/gdk.h>

#include <optional>
#include <span>

namespace orvantis {

// What a keyboard shortcut of the main window does. Every command but the
// focus one is a button's; the key does exactly what the button does.
enum class WindowCommand {
  kFocusAddress,  // the address field, its text selected
  kBack,
  kForward,
  kRefresh,
  kHome,
  kCapture,
  kEscape,  // cancels a running capture, else stops the page's loading
};

struct Shortcut {
  guint key;  // lower-case key value
  GdkModifierType modifiers;
  WindowCommand command;
};

// Every shortcut of the main window.
std::span<const Shortcut> WindowShortcuts();

// The command of a pressed key, when it is a shortcut. Lock keys (Caps
// Lock, Num Lock) and the case of a letter do not matter.
std::optional<WindowCommand> CommandForKey(guint key, guint state);

}  // namespace orvantis
