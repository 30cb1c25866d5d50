// The platform's COM and DirectShow declarations, and what templates need to know about an interface.
#pragma once

// Otherwise <dshow.h> outlaws the C string functions for every header that follows it.
#ifndef NO_DSHOW_STRSAFE
#define NO_DSHOW_STRSAFE
#endif

#include <dshow.h>

namespace dshow {

/// The identifier of an interface. Declare one of your own with `__CRT_UUID_DECL` or `DSHOW_INTERFACE_ID`.
template <class Interface>
const IID& IidOf() {
  return __uuidof(Interface);
}

/// The interface that another one extends; whatever implements the latter also answers for it.
template <class Interface>
struct ParentInterface {
  using Type = IUnknown;
};

}  // namespace dshow

/// Names the identifier of an interface that has no `__uuidof`. For use at global scope.
#define DSHOW_INTERFACE_ID(Interface, iid)      \
  template <>                                   \
  inline const IID& dshow::IidOf<Interface>() { \
    return iid;                                 \
  }

/// Records that `Interface` extends `Parent`. For use at global scope.
#define DSHOW_INTERFACE_PARENT(Interface, Parent) \
  template <>                                     \
  struct dshow::ParentInterface<Interface> {      \
    using Type = Parent;                          \
  }

DSHOW_INTERFACE_ID(IEnumStreamIdMap, IID_IEnumStreamIdMap)
DSHOW_INTERFACE_ID(IMediaEvent, IID_IMediaEvent)
DSHOW_INTERFACE_ID(IMediaPosition, IID_IMediaPosition)
DSHOW_INTERFACE_ID(IMPEG2StreamIdMap, IID_IMPEG2StreamIdMap)
DSHOW_INTERFACE_ID(IPinFlowControl, IID_IPinFlowControl)

DSHOW_INTERFACE_PARENT(IBaseFilter, IMediaFilter);
DSHOW_INTERFACE_PARENT(IMediaFilter, IPersist);
DSHOW_INTERFACE_PARENT(IMediaPosition, IDispatch);
DSHOW_INTERFACE_PARENT(IMediaSample2, IMediaSample);
DSHOW_INTERFACE_PARENT(IMemAllocatorCallbackTemp, IMemAllocator);
DSHOW_INTERFACE_PARENT(IPersistStream, IPersist);
