// What a script-playing client does beyond calling the component: gridpick-com has no
// form (its input goes through the test hooks); gridpick-container puts each control on a
// form window of its own making and plays the user's input as window messages.
#pragma once
#include <windows.h>

#include <string>

#include "script.h"

namespace gp::cli {

class FormHost {
 public:
  virtual ~FormHost() = default;
  // A control was made, before InitNew or Load: the host gives it its site.
  virtual void sited(IDispatch* control, int id) = 0;
  // After InitNew or Load: the host puts it on its form.
  virtual void placed(IDispatch* control, int id) = 0;
  // The container's size in twips (the `container` command).
  virtual void containerSize(double width, double height) = 0;
  // The user's input and the form's own commands (focus, type, key, keydown, keyup, click,
  // dblclick, draw) on control `current`; false: the host leaves it to the test hooks.
  virtual bool play(const Command& c, int current) = 0;
  // The form goes: every control is released before COM is.
  virtual void close() = 0;
};

// Plays the script at `path` (gridpick-com play), with `host` when given.
int playScript(const std::string& path, bool vtable, FormHost* host, const char* program);

}  // namespace gp::cli
