#include "billing/banks/BankRegistry.h"

#include "billing/banks/bsCobBancos.h"

namespace billing {
namespace {

struct Registry {
    QHash<QString, BankClass> classes;
    QStringList order;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

void registerBankClass(BankClass c)
{
    Registry &r = registry();
    if (!r.classes.contains(c.name)) r.order << c.name;
    const QString name = c.name;
    r.classes.insert(name, std::move(c));
}

const BankClass *findBankClass(const QString &name)
{
    const Registry &r = registry();
    const auto it = r.classes.constFind(name);
    return it == r.classes.cend() ? nullptr : &*it;
}

QStringList registeredBankClasses()
{
    return registry().order;
}

} // namespace billing

void RegisterBancos()
{
    // The order in which the bank units load.
    RegisterbsCob707();
    RegisterbsCob237();
    RegisterbsCob001();
    RegisterbsCob004();
    RegisterbsCob275();
    RegisterbsCob356();
    RegisterbsCob033();
    RegisterbsCob341();
    RegisterbsCob453();
    RegisterbsCob422();
    RegisterbsCob399();
    RegisterbsCob479();
    RegisterbsCob409();
    RegisterbsCob347();
    RegisterbsCob653();
    RegisterbsCob745();
    RegisterbsCob748();
    RegisterbsCob756();
    RegisterbsCob104();
    RegisterbsCob246();
    RegisterbsCob212();
    RegisterbsCob643();
    RegisterbsCob224();
    RegisterbsCob021();
    RegisterbsCob604();
    RegisterbsCob329();
    RegisterbsCob457();
    RegisterbsCob094();
    RegisterbsCob274();
    RegisterbsCob594();
    RegisterbsCob133();
    RegisterbsCob336();
}
