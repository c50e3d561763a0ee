#pragma once
// What the route-planning subsystem registers when the library loads.

// Tells the export how to make and show the route-planning form.
void registerRouting();
