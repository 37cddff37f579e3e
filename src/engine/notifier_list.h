// The listeners a device component tells of its state changes (initialised,
// restored, finalised...), each under the id it was registered with.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace brakkon::engine {

template <typename Sender, typename Type>
class TNotifierList {
 public:
  using Listener = std::function<void(Sender& sender, Type type)>;

  int Register(Listener listener) {
    const int id = nextId_++;
    entries_.push_back(Entry{id, std::move(listener)});
    return id;
  }
  void Unregister(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  void Notify(Sender& sender, Type type) {
    // A listener may unregister itself (or another) while being notified.
    const auto snapshot = entries_;
    for (const Entry& entry : snapshot) {
      const bool stillThere = std::any_of(entries_.begin(), entries_.end(),
                                          [&](const Entry& e) { return e.id == entry.id; });
      if (stillThere) entry.callback(sender, type);
    }
  }

 private:
  struct Entry {
    int id;
    Listener callback;
  };
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

}  // namespace brakkon::engine
