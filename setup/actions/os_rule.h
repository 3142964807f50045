/* The os attribute of "File", "DelFile", "AddRegister" and "DelRegister":
 * written exactly "os64" (case-sensitive), it restricts the action to
 * 64-bit Windows, where it otherwise succeeds without acting. Any other
 * value, the empty one included, lets the action run everywhere. */
#ifndef SETUP_ACTIONS_OS_RULE_H
#define SETUP_ACTIONS_OS_RULE_H

/* 1 when the action may act, 0 when it must return 0 at once. *only64
 * (when given) receives 1 when os is "os64" and the system is 64-bit. */
int OsRuleAllows(const wchar_t* os, int* only64);

#endif
