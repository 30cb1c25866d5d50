/*
 * Checks that parents release their children in reverse order, and that relations are undone on
 * both sides when a node dies; each node's destructor appends its letter to a log.
 */
#include "spl/frame/relation.h"

#include <gtest/gtest.h>

#include <string>

namespace SPL {
namespace {

/// Notes its death.
struct Node : BaseRelation {
  Node(char letter, std::string* log) : name(letter), deaths(log) {}
  ~Node() override { *deaths += name; }
  char name;
  std::string* deaths;
};

TEST(Relation, ReleasesChildrenLastFirstAndDeletesOnlyRegisteredNodes) {
  std::string deaths;
  Node root('r', &deaths);
  Node member('m', &deaths);
  Node* const a = AllocateRegistered<Node>('a', &deaths);
  root.AddChild(a);
  root.AddChild(a);
  root.AddChild(&member);
  root.AddChild(AllocateRegistered<Node>('c', &deaths));
  member.AddChild(AllocateRegistered<Node>('b', &deaths));
  // c goes first, then member gives up b but survives, being a local object, then a, which was
  // added twice but dies once.
  root.Release();
  EXPECT_EQ(deaths, "cba");
  EXPECT_TRUE(root.GetChildren().empty());
}

TEST(Relation, NoNodeKeepsAPointerToADeadOne) {
  std::string deaths;
  Node survivor('s', &deaths);
  Node* const shared = AllocateRegistered<Node>('a', &deaths);
  Node* const orphan = AllocateRegistered<Node>('b', &deaths);
  {
    Node parent('p', &deaths);
    survivor.AddChild(shared);
    parent.AddChild(shared);
    parent.AddChild(orphan);
    parent.RemoveChild(orphan);
  }
  EXPECT_TRUE(survivor.GetChildren().empty());
  orphan->Release();
  // p is logged before the base destructor releases a; b, taken out earlier, lives on until its
  // own Release().
  EXPECT_EQ(deaths, "pab");
}

}  // namespace
}  // namespace SPL
