// Registers AddressableExtension and RemoteContent.AddressableURL for scripts (and their operation handle).
#pragma once

void RegisterShellAssets();
