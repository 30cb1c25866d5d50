// The base of the codec streams that need no parser, because each container packet starts with their header.
#pragma once

#include "spl/frame/processor.h"
#include "spl/frame/stream.h"

namespace SPL {

/// A derived class supplies `Process` and `OnEvent`, and can stand wherever a processor is wanted.
template <class State>
class SelfProcessingStream : public CodecStream<State>, public ParserProcessorBase {
 public:
  using CodecStream<State>::CodecStream;

  // Each of these overrides the operation of both bases.
  void Reset() override {}
  void ReleaseBuffers() override {}

  BaseStream& GetStream() { return *this; }
};

}  // namespace SPL
