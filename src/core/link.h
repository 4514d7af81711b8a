// Intrusive doubly linked lists: a node lives inside the object it links, and
// a list is a circular chain through a head node whose item is empty.
#pragma once

template <class T>
struct LinkInf {
    T item{};
    LinkInf* next = nullptr;
    LinkInf* prev = nullptr;

    // Makes this node an empty list head (or an unlinked node).
    void InitHead(T headItem = T{}) {
        item = headItem;
        next = prev = this;
    }
    bool IsEmpty() const { return next == this; }
    bool IsLinked() const { return next != nullptr && next != this; }

    void PushFront(LinkInf* node) { InsertAfter(this, node); }
    void PushBack(LinkInf* node) { InsertAfter(prev, node); }

    static void InsertAfter(LinkInf* at, LinkInf* node) {
        node->prev = at;
        node->next = at->next;
        at->next->prev = node;
        at->next = node;
    }
    // Takes the node out of its list; an unlinked node is left alone.
    void Unlink() {
        if (next == nullptr || next == this) return;
        next->prev = prev;
        prev->next = next;
        next = prev = this;
    }
};
