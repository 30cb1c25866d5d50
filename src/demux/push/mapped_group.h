// What lets several of the host's mappings share one stream: each of them gets all of it.
#pragma once

#include <algorithm>
#include <vector>

#include "demux/dispatch.h"
#include "spl/frame/event.h"
#include "spl/frame/relation.h"

namespace DMX {

/// A container routes each packet to one stream for each identifier; this one hands it on to every mapping of that
/// identifier, so that each of them gets all of it, as each mapping of a PID does. `ES` is the container's stream
/// class; the members are all of one class that derives from it, and so answer each packet alike.
template <class ES>
class MappedGroup final : public ES {
 public:
  explicit MappedGroup(const StreamIdentifier& id) : ES(id) {}

  /// Takes over a member from `AllocateRegistered`; its `Release` takes it out again.
  void Add(ES* member) {
    this->AddChild(member);
    members_.push_back(member);
  }
  bool IsEmpty() const { return members_.empty(); }

  void RemoveChild(SPL::BaseRelation* child) override {
    std::erase(members_, child);
    ES::RemoveChild(child);
  }

  bool OnEvent(SPL::BaseEvent* event, SPL::SkipInfo* skip) override {
    return ForEach(skip, [&](ES& member, SPL::SkipInfo* own) { return member.OnEvent(event, own); });
  }
  bool OnData(uint64_t position, const uint8_t* data, uint32_t size, SPL::SkipInfo* skip, bool discontinuity) override {
    return ForEach(
        skip, [&](ES& member, SPL::SkipInfo* own) { return member.OnData(position, data, size, own, discontinuity); });
  }
  /// Not reached: `OnEvent` hands the packet on whole.
  bool OnPacket(typename ES::PacketEvent*, SPL::SkipInfo*) override { return true; }

  void Reset() override {
    for (ES* member : members_) member->Reset();
  }
  void ReleaseBuffers() override {
    for (ES* member : members_) member->ReleaseBuffers();
  }

 private:
  /// Each member is asked with the reply as it came; the first member's answer is the group's, since all read the
  /// packet alike.
  template <class Call>
  bool ForEach(SPL::SkipInfo* skip, Call call) {
    const SPL::SkipInfo given = *skip;
    bool answer = true;
    for (size_t i = 0; i < members_.size(); ++i) {
      SPL::SkipInfo own = given;
      const bool handled = call(*members_[i], i == 0 ? skip : &own);
      if (i == 0) answer = handled;
    }
    return answer;
  }

  std::vector<ES*> members_;
};

/// The sink of a bare stream, which has no identifiers to route by: it hands each unit to every mapping's sink.
class SinkTee final : public IDataDispatcherCallback {
 public:
  void OnData(const StreamIdentifier& id, const Unit& unit) override {
    for (IDataDispatcherCallback* sink : sinks) sink->OnData(id, unit);
  }
  void OnUntimedData(const StreamIdentifier& id, const Unit& unit) override {
    for (IDataDispatcherCallback* sink : sinks) sink->OnUntimedData(id, unit);
  }

  std::vector<IDataDispatcherCallback*> sinks;
};

}  // namespace DMX
