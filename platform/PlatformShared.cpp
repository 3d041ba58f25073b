// The platform's state-holding libraries as one shared object; its contents come whole from
// the static libraries it is linked from.
