#pragma once
// An object made by the given function when it is first used, not up front. The window makes its
// message boxes this way: a box's standard button looks its icon up in the icon theme, which
// would cost the window's first frame for boxes that show only once the operator acts, if at all.
#include <functional>
#include <utility>

template <typename T> class MadeOnFirstUse {
public:
  explicit MadeOnFirstUse(std::function<T *()> make) : make_(std::move(make)) {}

  T *get() {
    if (!made_)
      made_ = make_();
    return made_;
  }
  T *operator->() { return get(); }
  // The object if it has been made, else null; makes nothing.
  T *ifMade() const { return made_; }

private:
  std::function<T *()> make_;
  T *made_ = nullptr;
};
