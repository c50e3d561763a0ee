#pragma once
// The member option of data contracts whose members are required.

#include "soap/Remotable.h"

namespace soap {

// soap::InSequence (one of the XML options, with a bit of its own): an answer must carry the
// member, after the members before it: a data contract's required member, which the service's
// reader refuses missing or out of order. A class with such members is read in wire order; every
// other class takes its members in any order.
//
// Some member of the class (its bases' included) is InSequence.
inline bool readInSequence(const ClassMeta &meta)
{
    for (const MemberSpec *m : meta.members())
        if (m->flags & InSequence) return true;
    return false;
}

} // namespace soap
