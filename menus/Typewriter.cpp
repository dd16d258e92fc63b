#include "menus/Typewriter.h"

namespace typewriter {

tl::Sequence type(Parts p) {
  p.owner.engine().time().time_scale = 1;
  // The bound is read again on each pass: a message started meanwhile is typed on too.
  for (size_t i = 0; i <= p.char_text.size(); ++i) {
    if (i < p.char_text.size()) {
      p.complete_text += p.char_text[i];
      if (p.bar) p.bar->text = p.complete_text;
    }
    co_await tl::wait_seconds(p.pause);
  }
}

void show(Parts p, std::string message) {
  p.owner.engine().time().time_scale = 1;
  p.char_text = std::move(message);
  p.complete_text.clear();
  if (p.bar) {
    p.bar->text.clear();
    p.bar->set_enabled(true);
  }
  p.owner.start_sequence(type(p));
}

}  // namespace typewriter
