#pragma once
// Demo aid for `./dev demo` without a display: drives an opened route-planning form as a user
// would (lists each page, ticks orders, runs Gerar into the company's export folder), saves a
// picture of every page before and after, and closes the form. Started only when the
// environment variable R40718_KP63925_DEMO_RUN names the pictures' folder.

class TF_IntegracaoPedidosRoteirizacao;
class QString;

// The folder from the environment; empty when no demo run is asked for.
QString demoRunFolder();
// Runs the demo on the form once its event loop is running.
void scheduleDemoRun(TF_IntegracaoPedidosRoteirizacao *form, const QString &folder);
