// What the time supervisors know of a stream.
#pragma once

#include "demux/output.h"

namespace DMX {

/// The order in which streams are asked to set the time for the others: a step in audio is the easiest to notice.
inline constexpr StreamCategory kSynchroPreference[] = {StreamCategory::kAudio, StreamCategory::kVideo,
                                                        StreamCategory::kOther};

class IStreamInfo {
 public:
  virtual const StreamIdentifier& GetId() const = 0;
  virtual void SetId(const StreamIdentifier& id) = 0;
  virtual uint32_t GetDataOffset() const = 0;
  virtual StreamCategory GetTag() const = 0;
  virtual OutputType GetStreamType() const = 0;
  /// False for streams whose time stamps come too irregularly to carry a time base.
  virtual bool IsMediaStream() const = 0;
  /// Marks that the stream's time has jumped.
  virtual void SetFlag() = 0;
  /// The stream goes on after its time stamps stopped for a while: its next unit begins a new stretch of it.
  virtual void Resume() { SetFlag(); }

 protected:
  ~IStreamInfo() = default;
};

}  // namespace DMX
