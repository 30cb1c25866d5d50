#include "spl/frame/relation.h"

#include <algorithm>

namespace SPL {

void BaseRelation::Release() {
  Detach();
  if (heap_owned_) delete this;
}

void BaseRelation::Detach() {
  while (!children_.empty()) {
    BaseRelation* const child = children_.back();
    children_.pop_back();
    child->Release();
  }
  for (BaseRelation* parent : std::exchange(parents_, {})) parent->RemoveChild(this);
}

void BaseRelation::RemoveChild(BaseRelation* child) {
  if (std::erase(children_, child) != 0) std::erase(child->parents_, this);
}

void BaseRelation::AddChild(BaseRelation* child) {
  if (std::ranges::find(children_, child) != children_.end()) return;
  children_.push_back(child);
  child->AddParent(this);
}

void BaseRelation::AddParent(BaseRelation* parent) {
  if (std::ranges::find(parents_, parent) == parents_.end()) parents_.push_back(parent);
}

}  // namespace SPL
