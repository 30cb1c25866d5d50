// The parent and child graph of streams, which is also what owns them.
#pragma once

#include <utility>
#include <vector>

namespace SPL {

class BaseRelation {
 public:
  BaseRelation() = default;
  BaseRelation(const BaseRelation&) = delete;
  BaseRelation& operator=(const BaseRelation&) = delete;
  /// Leaves the graph as `Release` does, so that no neighbour keeps a pointer to a dead node.
  virtual ~BaseRelation() { Detach(); }

  /// Releases the children, last added first, and leaves all parents. A node that `AllocateRegistered` made then
  /// deletes itself; any other stays alive.
  virtual void Release();
  /// Unlinks the child without releasing it. Parents override this to forget a child that is going away.
  virtual void RemoveChild(BaseRelation* child);
  /// Does nothing for a node that is a child already.
  virtual void AddChild(BaseRelation* child);
  virtual void AddParent(BaseRelation* parent);

  const std::vector<BaseRelation*>& GetChildren() const { return children_; }

 private:
  template <class Node, class... Arguments>
  friend Node* AllocateRegistered(Arguments&&... arguments);

  void Detach();

  std::vector<BaseRelation*> children_;
  std::vector<BaseRelation*> parents_;
  bool heap_owned_ = false;
};

/// Builds a node that its `Release` deletes. The caller hands it to a parent at once.
template <class Node, class... Arguments>
Node* AllocateRegistered(Arguments&&... arguments) {
  auto* node = new Node(std::forward<Arguments>(arguments)...);
  static_cast<BaseRelation*>(node)->heap_owned_ = true;
  return node;
}

}  // namespace SPL
