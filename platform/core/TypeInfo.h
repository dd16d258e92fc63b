/*
 * Builds one TypeInfo per component class and lets callers reach its fields and operations without
 * knowing the class. type_of creates it on first use, links the base, runs the class's describe
 * with a TypeBuilder and adds it to the registry; the static registrar from TL_DESCRIBE triggers
 * that during static initialisation. The builder wraps member pointers in functions that cast the
 * object pointer back and convert through to_value and from_value. Those casts are unchecked, so
 * an entry must only be used on an object of the class that listed it.
 */
#pragma once
// Reflection: every component class lists its public fields and operations by the names
// scene data, buttons, animation events, delayed calls and scenario scripts use.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tl {

class Component;
class Behaviour;
class Sequence;

// A loosely typed value for fields and operation arguments.
using Value = std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3>;

std::string value_to_text(const Value& v);
// Converts between the alternatives the way a script writer expects ("3" -> 3, 1 -> true).
std::optional<int> value_as_int(const Value& v);
std::optional<float> value_as_float(const Value& v);
std::optional<bool> value_as_bool(const Value& v);
std::optional<std::string> value_as_text(const Value& v);
std::optional<Vec2> value_as_vec2(const Value& v);
std::optional<Vec3> value_as_vec3(const Value& v);
// Parses script text: true/false, integers, floats, quoted or bare text, (x, y[, z]).
// Numbers are plain decimals; hex, inf, nan and negative zero stay text, and an
// integer beyond the int range becomes a float, so no conversion can overflow.
Value parse_value(const std::string& text);
// A plain decimal number ("12", "-0.5", "2.5e3"): finite, not negative zero; no
// hex, inf or nan. Nothing for any other text.
std::optional<double> parse_decimal(std::string_view text);

enum class ArgKind { None, Int, Float, Bool, Text, Vec2 };

// get and set take the object as an untyped pointer to the class that listed the field; static
// fields ignore it, so null will do there. A failed set returns false and leaves the field as it
// was.
struct FieldInfo {
  std::string name;
  bool is_static = false;
  std::function<Value(const void*)> get;
  std::function<bool(void*, const Value&)> set;  // empty when read-only
};

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  // Returns false when the argument cannot be converted.
  std::function<bool(Component*, const Value&)> call;
};

// Lists only what the class itself declares; inherited entries are reached through base. Types are
// compared by address, so a copy would not count as the same type.
struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  int execution_order = 0;
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;

  const FieldInfo* find_field(std::string_view n) const;
  const OpInfo* find_op(std::string_view n) const;
  bool is_a(const TypeInfo& other) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& get();
  // The last type added under a name wins. The pointer is kept, not the object, so the TypeInfo
  // must live as long as the registry is used.
  void add(const TypeInfo* t) { by_name_[t->name] = t; }
  const TypeInfo* find(std::string_view name) const;
  const std::map<std::string, const TypeInfo*, std::less<>>& all() const { return by_name_; }

 private:
  std::map<std::string, const TypeInfo*, std::less<>> by_name_;
};

namespace detail {
std::string describe_ref(const Object* o);
std::string describe_ref(const Component* c);
template <class T>
Value to_value(const T& v) {
  // Order matters. bool also passes the integral test, and a string has size and begin, so without
  // its own branch "hello" would read as "[5 items]". References and containers yield a
  // description only, which from_value cannot turn back.
  if constexpr (std::is_same_v<T, bool>) return v;
  else if constexpr (std::is_enum_v<T>) return static_cast<int>(v);
  else if constexpr (std::is_integral_v<T>) return static_cast<int>(v);
  else if constexpr (std::is_floating_point_v<T>) return static_cast<float>(v);
  else if constexpr (std::is_same_v<T, std::string>) return v;
  else if constexpr (std::is_same_v<T, Vec2>) return v;
  else if constexpr (std::is_same_v<T, Vec3>) return v;
  else if constexpr (requires { v.get(); v.raw(); }) return describe_ref(v.get());
  else if constexpr (requires { v.size(); v.begin(); }) return std::string("[") + std::to_string(v.size()) + " items]";
  else return std::monostate{};
}

template <class T>
bool from_value(T& out, const Value& v) {
  // out is written only after a successful conversion. A text field takes anything but null, so
  // the int 3 becomes "3".
  if constexpr (std::is_same_v<T, bool>) {
    auto b = value_as_bool(v); if (b) out = *b; return b.has_value();
  } else if constexpr (std::is_enum_v<T>) {
    auto i = value_as_int(v); if (i) out = static_cast<T>(*i); return i.has_value();
  } else if constexpr (std::is_integral_v<T>) {
    auto i = value_as_int(v); if (i) out = static_cast<T>(*i); return i.has_value();
  } else if constexpr (std::is_floating_point_v<T>) {
    auto f = value_as_float(v); if (f) out = static_cast<T>(*f); return f.has_value();
  } else if constexpr (std::is_same_v<T, std::string>) {
    auto s = value_as_text(v); if (s) out = *s; return s.has_value();
  } else if constexpr (std::is_same_v<T, Vec2>) {
    auto s = value_as_vec2(v); if (s) out = *s; return s.has_value();
  } else if constexpr (std::is_same_v<T, Vec3>) {
    auto s = value_as_vec3(v); if (s) out = *s; return s.has_value();
  } else {
    return false;
  }
}
// Must name the same types as from_value: a type missing here makes its fields read-only.
template <class T>
constexpr bool settable_v = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                            std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3>;

// decay_t drops const and reference, so const std::string& counts as Text.
template <class A>
constexpr ArgKind arg_kind() {
  using D = std::decay_t<A>;
  if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
  else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ArgKind::Int;
  else if constexpr (std::is_floating_point_v<D>) return ArgKind::Float;
  else if constexpr (std::is_same_v<D, std::string>) return ArgKind::Text;
  else if constexpr (std::is_same_v<D, Vec2>) return ArgKind::Vec2;
  else return ArgKind::None;
}
void start_sequence_on(Component* c, Sequence&& s);
}  // namespace detail

// Appends to the TypeInfo it refers to and returns itself for chaining. The stored functions
// capture the member pointer or accessor by value, not the builder, so the builder can be a
// short-lived local.
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& t) : t_(t) {}

  template <class C, class F>
  TypeBuilder& field(const char* name, F C::*member) {
    FieldInfo f;
    f.name = name;
    f.get = [member](const void* o) { return detail::to_value(static_cast<const C*>(o)->*member); };
    // Other types leave set empty, and calling an empty std::function throws, so callers must test
    // it first.
    if constexpr (detail::settable_v<F>) {
      f.set = [member](void* o, const Value& v) { return detail::from_value(static_cast<C*>(o)->*member, v); };
    }
    t_.fields.push_back(std::move(f));
    return *this;
  }
  // A field kept in a member struct, listed under its own name: `at` returns it from the object.
  template <class C, class At>
  TypeBuilder& field_at(const char* name, At at) {
    using F = std::remove_reference_t<decltype(at(std::declval<C&>()))>;
    FieldInfo f;
    f.name = name;
    // The const_cast is there because at takes a non-const object; at must not change it. For a
    // settable field it has to return a reference, which from_value writes through.
    f.get = [at](const void* o) { return detail::to_value(at(*const_cast<C*>(static_cast<const C*>(o)))); };
    if constexpr (detail::settable_v<F>) {
      f.set = [at](void* o, const Value& v) { return detail::from_value(at(*static_cast<C*>(o)), v); };
    }
    t_.fields.push_back(std::move(f));
    return *this;
  }
  template <class F>
  TypeBuilder& static_field(const char* name, F* ptr) {
    FieldInfo f;
    f.name = name;
    f.is_static = true;
    f.get = [ptr](const void*) { return detail::to_value(*ptr); };
    if constexpr (detail::settable_v<F>) {
      f.set = [ptr](void*, const Value& v) { return detail::from_value(*ptr, v); };
    }
    t_.fields.push_back(std::move(f));
    return *this;
  }
  template <class C, class R>
  TypeBuilder& op(const char* name, R (C::*fn)()) {
    OpInfo o;
    o.name = name;
    // The argument is ignored and the call reports true whatever the method returns.
    o.call = [fn](Component* c, const Value&) {
      if constexpr (std::is_void_v<R>) {
        (static_cast<C*>(c)->*fn)();
      } else {
        invoke_result((static_cast<C*>(c)->*fn)(), c);
      }
      return true;
    };
    t_.ops.push_back(std::move(o));
    return *this;
  }
  template <class C, class R, class A>
  TypeBuilder& op(const char* name, R (C::*fn)(A)) {
    OpInfo o;
    o.name = name;
    o.arg = detail::arg_kind<A>();
    o.call = [fn](Component* c, const Value& v) {
      // Starts from a default value, so the parameter type needs a default constructor. For an
      // int, the text "7" calls the method with 7, while "7.5" returns false without calling it.
      std::decay_t<A> a{};
      if (!detail::from_value(a, v)) return false;
      if constexpr (std::is_void_v<R>) {
        (static_cast<C*>(c)->*fn)(a);
      } else {
        invoke_result((static_cast<C*>(c)->*fn)(a), c);
      }
      return true;
    };
    t_.ops.push_back(std::move(o));
    return *this;
  }
  TypeBuilder& order(int execution_order) {
    t_.execution_order = execution_order;
    return *this;
  }

 private:
  template <class R>
  static void invoke_result(R&& r, Component* c) {
    // A Sequence result is a coroutine that has not begun; dropping it would discard it unrun, so
    // it is started on the component. Other results are discarded.
    if constexpr (std::is_same_v<std::decay_t<R>, Sequence>) detail::start_sequence_on(c, std::move(r));
  }
  TypeInfo& t_;
};

// Specialised by TL_DESCRIBE for every component class.
template <class T>
const TypeInfo& type_of() {
  // The static makes this run once per class, and the TypeInfo is not freed because the registry
  // and derived types keep its address. describe must not ask for type_of its own class, since
  // re-entering a static's initialisation is undefined.
  static const TypeInfo* info = [] {
    auto* t = new TypeInfo;
    t->name = T::type_name;
    if constexpr (!std::is_same_v<typename T::Base, void>) t->base = &type_of<typename T::Base>();
    // Copied after the base is complete and before describe, so a class inherits the order unless
    // it calls order itself.
    if (t->base) t->execution_order = t->base->execution_order;
    TypeBuilder b(*t);
    T::describe(b);
    TypeRegistry::get().add(t);
    return t;
  }();
  return *info;
}

template <class T>
struct TypeRegistrar {
  // Makes the class findable by name even if nothing else has asked for its type yet.
  TypeRegistrar() { (void)type_of<T>(); }
};

}  // namespace tl

// Declares a component class's reflection hooks; put it at the top of the class body.
#define TL_COMPONENT(Class, BaseClass)                                                          \
 public:                                                                                        \
  using Base = BaseClass;                                                                       \
  static constexpr const char* type_name = #Class;                                              \
  const ::tl::TypeInfo& type() const override { return ::tl::type_of<Class>(); }               \
  std::unique_ptr<::tl::Component> clone_component() const override {                          \
    return std::make_unique<Class>(*this);                                                      \
  }                                                                                             \
  static void describe(::tl::TypeBuilder& t);                                                   \
                                                                                                \
 private:

// Defines the field and operation list of a component class and registers it by name.
#define TL_DESCRIBE(Class)                                               \
  static const ::tl::TypeRegistrar<Class> tl_registrar_##Class##_;       \
  void Class::describe([[maybe_unused]] ::tl::TypeBuilder& t)
