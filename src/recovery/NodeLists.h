#pragma once

#include "NewDir.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

// The list and array mechanics shared by the node stores. A list walk stops at its count or
// at a null next, whichever comes first.
namespace nodeLists {

inline void append(NewDirP*& head, NewDirP*& tail, uint32_t& count, NewDir* child)
{
    auto* element = new NewDirP{child, nullptr};
    if (!head) {
        head = element;
    } else {
        NewDirP* last = tail ? tail : head;
        while (last->next)
            last = last->next;
        last->next = element;
    }
    tail = element;
    ++count;
}

// Unlinks the element after prev (the head when prev is null) and returns it.
inline NewDirP* unlinkAfter(NewDirP*& head, NewDirP*& tail, uint32_t& count, NewDirP* prev)
{
    NewDirP* element = prev ? prev->next : head;
    if (!element)
        return nullptr;
    (prev ? prev->next : head) = element->next;
    if (tail == element || !element->next)
        tail = prev;
    element->next = nullptr;
    --count;
    return element;
}

inline NewDirP* elementAt(NewDirP* head, uint32_t count, uint32_t index, NewDirP** prevOut = nullptr)
{
    NewDirP* prev = nullptr;
    NewDirP* element = head;
    for (uint32_t i = 0; i < index && i < count && element; ++i) {
        prev = element;
        element = element->next;
    }
    if (index >= count || !element)
        return nullptr;
    if (prevOut)
        *prevOut = prev;
    return element;
}

// Direct arrays are malloc'd so that one grown entry by entry can use the room the
// allocator already gave it and double when it runs out.
inline NewDir** allocateDirectArray(uint32_t count)
{
    return static_cast<NewDir**>(std::calloc(count ? count : 1, sizeof(NewDir*)));
}

inline void freeDirectArray(NewDir**& array)
{
    std::free(array);
    array = nullptr;
}

// Replaces the array with one that holds the list's entries (none for an empty list).
inline void buildDirectArray(NewDir**& array, NewDirP* head, uint32_t count)
{
    freeDirectArray(array);
    if (count == 0)
        return;
    array = allocateDirectArray(count);
    uint32_t k = 0;
    for (NewDirP* e = head; e && k < count; e = e->next)
        array[k++] = e->dir;
}

// Puts child at entry count of array (which holds count entries), growing it when full.
inline void appendToDirectArray(NewDir**& array, uint32_t count, NewDir* child)
{
    size_t needed = (size_t(count) + 1) * sizeof(NewDir*);
    if (!array || malloc_usable_size(array) < needed) {
        size_t entries = count < 4 ? 4 : size_t(count) * 2;
        auto* grown = static_cast<NewDir**>(std::realloc(array, entries * sizeof(NewDir*)));
        if (!grown)
            throw std::bad_alloc();
        array = grown;
    }
    array[count] = child;
}

// Drops entry index of an array of count entries, keeping the order of the rest.
inline void removeFromDirectArray(NewDir** array, uint32_t count, uint32_t index)
{
    if (!array || index >= count)
        return;
    for (uint32_t k = index; k + 1 < count; ++k)
        array[k] = array[k + 1];
}

inline void freeExtents(ExtP* extent)
{
    while (extent) {
        ExtP* next = extent->next;
        delete extent;
        extent = next;
    }
}

inline void freeElements(NewDirP* element)
{
    while (element) {
        NewDirP* next = element->next;
        delete element;
        element = next;
    }
}

} // namespace nodeLists
