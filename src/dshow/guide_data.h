// The platform's programme-guide interfaces, which the toolchain has identifiers but no declarations for.
#pragma once

#include "dshow/interfaces.h"

// Needs the DirectShow declarations before it.
#include <tuner.h>

extern "C" const IID IID_IEnumGuideDataProperties, IID_IEnumTuneRequests, IID_IGuideData, IID_IGuideDataEvent,
    IID_IGuideDataProperty;

struct IGuideDataProperty : IUnknown {
  STDMETHOD(get_Name)(BSTR* name) = 0;
  STDMETHOD(get_Language)(LONG* locale) = 0;
  STDMETHOD(get_Value)(VARIANT* value) = 0;
};

struct IEnumGuideDataProperties : IUnknown {
  STDMETHOD(Next)(ULONG count, IGuideDataProperty** properties, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumGuideDataProperties** out) = 0;
};

struct IEnumTuneRequests : IUnknown {
  STDMETHOD(Next)(ULONG count, ITuneRequest** requests, ULONG* fetched) = 0;
  STDMETHOD(Skip)(ULONG count) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumTuneRequests** out) = 0;
};

struct IGuideData : IUnknown {
  STDMETHOD(GetServices)(IEnumTuneRequests** out) = 0;
  STDMETHOD(GetServiceProperties)(ITuneRequest* request, IEnumGuideDataProperties** out) = 0;
  STDMETHOD(GetGuideProgramIDs)(IEnumVARIANT** out) = 0;
  STDMETHOD(GetProgramProperties)(VARIANT program_id, IEnumGuideDataProperties** out) = 0;
  STDMETHOD(GetScheduleEntryIDs)(IEnumVARIANT** out) = 0;
  STDMETHOD(GetScheduleEntryProperties)(VARIANT entry_id, IEnumGuideDataProperties** out) = 0;
};

/// Implemented by clients, which advise it at the guide's connection point.
struct IGuideDataEvent : IUnknown {
  STDMETHOD(GuideDataAcquired)() = 0;
  STDMETHOD(ProgramChanged)(VARIANT program_id) = 0;
  STDMETHOD(ServiceChanged)(VARIANT service_id) = 0;
  STDMETHOD(ScheduleEntryChanged)(VARIANT entry_id) = 0;
  STDMETHOD(ProgramDeleted)(VARIANT program_id) = 0;
  STDMETHOD(ServiceDeleted)(VARIANT service_id) = 0;
  STDMETHOD(ScheduleDeleted)(VARIANT entry_id) = 0;
};

DSHOW_INTERFACE_ID(IEnumGuideDataProperties, IID_IEnumGuideDataProperties)
DSHOW_INTERFACE_ID(IEnumTuneRequests, IID_IEnumTuneRequests)
DSHOW_INTERFACE_ID(IGuideData, IID_IGuideData)
DSHOW_INTERFACE_ID(IGuideDataEvent, IID_IGuideDataEvent)
DSHOW_INTERFACE_ID(IGuideDataProperty, IID_IGuideDataProperty)
