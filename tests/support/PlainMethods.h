#pragma once

// Window tests: puts methods that have no editor frame into a method list as
// plain entries, past the list's own container.

#include "engine/MethodList.h"

#include <memory>

struct TPlainContainer : TMethodListContainer
{
    std::unique_ptr<TMethodListEntry> CreateEntry(std::unique_ptr<TBatchMethod> Method) override
    {
        return std::make_unique<TMethodListEntry>(std::move(Method));
    }
    void PlaceEntry(TMethodListEntry *, int) override {}
    void MoveEntry(int, int) override {}
};

template <class T> T *AddPlainMethod(TMethodList *List, std::unique_ptr<T> Method)
{
    T *Raw = Method.get();
    TMethodListContainer *Shown = List->Container;
    TPlainContainer Plain;
    List->Container = &Plain;
    List->AddMethod(std::move(Method), List->Count());
    List->Container = Shown;
    return Raw;
}
