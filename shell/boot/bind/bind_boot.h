// The boot component as scripts see it: the service registry, its scene-set layers and start-up data,
// and the services it hands out.
#pragma once

// Registers it, with every type its members hand out, once; later calls do nothing.
void RegisterShellBoot();
